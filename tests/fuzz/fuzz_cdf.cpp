// Fuzz target of the netCDF access layer: the input, made a classic netCDF file (its first
// bytes are forced to a classic magic; netCDF-4 files have fuzz_cdf4), is opened through the
// layer and read whole (fuzz_cdf.h).
#include "fuzz_cdf.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    std::vector<uint8_t> file(data, data + size);
    static const uint8_t versions[3] = {1, 2, 5};
    std::memcpy(file.data(), "CDF", 3);
    if (file[3] != 1 && file[3] != 2 && file[3] != 5)
        file[3] = versions[file[3] % 3];
    vykfuzz::open_and_read(file);
    return 0;
}
