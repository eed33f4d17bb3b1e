// Fuzz target of the netCDF-4 path of the access layer: the input, made a netCDF-4 file (its
// first bytes are forced to the HDF5 signature; the seeds are sample files copied by nccopy -k
// nc4), is opened through the layer, which has a child process copy it into a classic image,
// and read whole (fuzz_cdf.h).  A fault of the HDF5 library ends the child: the file is then
// one that could not be read, and the target goes on.
#include "fuzz_cdf.h"
#include "cdf_internal.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t signature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    // Images held to the smallest cap, which the fuzzer's memory limit allows whatever the
    // machine, and limits that do not grow with the values an input states.
    static const bool capped = [] {
        CdfReaderLimits limits;
        limits.image_max = CDF_IMAGE_MIN;
        limits.stored_per_second = 0;
        cdf_hdf5_set_limits(limits);
        return true;
    }();
    (void)capped;
    if (size < sizeof signature)
        return 0;
    std::vector<uint8_t> file(data, data + size);
    std::memcpy(file.data(), signature, sizeof signature);
    vykfuzz::open_and_read(file);
    return 0;
}
