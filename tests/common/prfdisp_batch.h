// prfdisp_batch.h: prfdisp run in batch mode as a user runs it, in a folder of a test's, with the
// lookup files of etc/ and nothing of the test's environment.  For the profiler tests, which know
// the program's path as VYK_PRFDISP.
#ifndef PRFDISP_BATCH_H
#define PRFDISP_BATCH_H

#include "test_util.h"

#include <string>

namespace vyktest {

/// The shell command that runs prfdisp -ba with args in folder.
inline std::string prfdisp_batch_command(const std::string &folder, const std::string &args)
{
    return "cd " + quote(folder) + " && env -i HOME=" + quote(folder) +
           " PATH=/usr/bin:/bin vykfile=" + quote(std::string(VYK_SOURCE_DIR) + "/etc") + " " +
           quote(VYK_PRFDISP) + " -ba " + args;
}

/// prfdisp drawing the map at 1000 m above the ground of the hour 2024051412 of the series in
/// folder/series, as PostScript (map.ps in folder).
inline RunResult prfdisp_hour_map(const std::string &folder, const std::string &series)
{
    return run(prfdisp_batch_command(folder, "-le 1000m_ag -de P,map.ps -dp " + series +
                                                 " 2024051412.prf"));
}

}  // namespace vyktest

#endif
