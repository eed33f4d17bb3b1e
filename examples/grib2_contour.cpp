// A GRIB2 field on a map: reads the first field of a GRIB edition 2 file, contours it over the
// map of its own domain (PostScript with -de P,FILE.ps) and prints the extremes of its
// northward gradient.  RES_init comes before any other call of the library: it reads the
// options, defaults files and environment, and finds the lookup files (without -fp, those of
// the working folder, else those installed with the library).
//   grib2_contour [-fp DIR] -de P,field.ps FILE.grib2
#include <vyk/vyk.h>
#include <vyk/cont_plot.h>
#include <vyk/grd_file.h>
#include <vyk/grd_kin.h>
#include <vyk/grd_oper.h>
#include <vyk/grd_tool.h>

#include <cstdio>

int main(int argc, char **argv)
{
    const res_type keys[] = {RES_help, RES_message, RES_file_path, RES_device, RES_null};
    const res_type positional[] = {RES_filename, RES_null};
    RES_init(argc, argv, keys, positional);
    if (FLAG_help()) {
        RES_help_print("grib2_contour", keys, positional);
        return 0;
    }
    const char *file = RES_get("filename");
    if (RES_unknown_option(0) != nullptr || file == nullptr) {
        std::fprintf(stderr, "usage: grib2_contour [-fp DIR] [-de P,FILE.ps] FILE.grib2\n");
        return 2;
    }
    FLAG_set_batch(1);  // no prompts: the library takes its defaults
    GRD_init_grids();
    GRD_report *field = GRD_get_grid(0);  // the grid table's first slot, which is contoured
    int kind = GRD_DETECT, product = 0;
    const int slot = GRD_open(file, GRD_ACCESS_READ, &kind);
    GRD_info info{};
    const bool read = slot >= 0 && GRD_getinfo(slot, &info) == 0 &&
                      GRD_read(slot, field, GRD_READ_VALUES, &product) == 0 && field->grid;
    if (slot >= 0) GRD_close(slot);
    if (!read) {
        std::fprintf(stderr, "grib2_contour: no field read from %s\n", file);
        return 1;
    }
    // A plot without its lookup files (no colour table) is named by the call, which returns: the
    // gradient is printed all the same, and the status says that no picture was made.  A
    // workstation that does not open (an output file that cannot be written) ends the program
    // in the call, with status 4 (VYK_exit); a program that wants that end back sets a handler
    // with VYK_set_exit_fn that throws, and catches it here.
    const bool drawn = CONT_plot_grid(field, nullptr, nullptr) == 0;
    if (!drawn) std::fprintf(stderr, "grib2_contour: the field was not drawn\n");

    GRD_scratch gradient;  // values of its own, released at the end; domain from the field
    float max, min;
    if (GRD_dy(field, &gradient.r) != 0 || GRD_maxmin(&gradient.r, &max, &min) != 0) return 1;
    std::printf("%s: northward gradient from %g to %g %s per 100 km\n", field->info,
                static_cast<double>(min), static_cast<double>(max), field->units);
    return drawn ? 0 : 1;
}
