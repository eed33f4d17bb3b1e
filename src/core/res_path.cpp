// The default of the file path: where a program built on the library finds its lookup files
// (the naming conventions, colour table, fonts, maps, variable tables) when the user set no
// file path.
//
// The working directory's lookup files come first, as a file path that is not set names them.
// Where the working directory holds no naming-convention file, the lookup files installed with
// the library (share/vyk/etc of its install) serve for each lookup file the working directory
// lacks, the file path staying unset: found from the folder of the shared library, or of the
// program that holds the static library (an installed program), so that an install may move;
// else in the folder the build was configured to install them into; else, for a program or
// library in the build tree it was built in (not installed; a parent project that builds vyk as
// its subdirectory), vyk's source tree's etc/.  A candidate counts only when it holds the
// naming-convention file.
#include "vykresrc.h"
#include "vykfile.h"
#include "vyk_state_internal.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace {

/// The installed lookup folder that serves the files the working directory lacks ("" none).
struct State {
    std::string installed;
};
State &path_state()
{
    return vyk::state_record<State>();
}

/// The folder of a file's path, with its '/' ("" when the path has none).
std::string folder_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// The folder that holds the library's code: the shared library's, or the program's.
std::string code_folder()
{
#ifdef VYK_SHARED_LIBRARY
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&RES_default_file_path), &info) != 0 &&
        info.dli_fname != nullptr && info.dli_fname[0] == '/')
        return folder_of(info.dli_fname);
    return "";
#else
    char program[FILE_NAME_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof program) - 1)
        return "";
    program[n] = '\0';
    return folder_of(program);
#endif
}

/// The installed lookup folders, in the order they are tried.
std::string installed_folder(int k)
{
#ifdef VYK_SHARED_LIBRARY
    constexpr const char *from_code = VYK_ETC_FROM_LIB;
#else
    constexpr const char *from_code = VYK_ETC_FROM_BIN;
#endif
    if (k == 0) {
        const std::string folder = code_folder();
        return folder.empty() ? folder : folder + from_code;
    }
    if (k == 1) return VYK_INSTALL_ETC;
    const std::string folder = code_folder();
    constexpr std::string_view tree = VYK_BUILD_TREE;
    return k == 2 && folder.compare(0, tree.size(), tree) == 0 ? VYK_SOURCE_ETC : "";
}

}  // namespace

const char *RES_default_file_path()
{
    State &state = path_state();
    state = State{};
    const char *set = RES_get("file_path");
    if (set != nullptr)
        return set;
    const char *conv = RES_convention_file();
    if (FILE_exist(conv))
        return nullptr;
    for (int k = 0; k < 3; k++) {
        const std::string etc = installed_folder(k);
        if (!etc.empty() && FILE_is_file((etc + "/" + conv).c_str())) {
            state.installed = etc;
            return state.installed.c_str();
        }
    }
    return nullptr;
}

const char *RES_lookup_dir(const char *name)
{
    State &state = path_state();
    const char *set = RES_get("file_path");
    if (set != nullptr || state.installed.empty() || name == nullptr || name[0] == '\0' ||
        FILE_fullpath(name) || FILE_exist(name))
        return set;
    const std::string there = state.installed + "/" + name;
    return FILE_is_file(there.c_str()) ? state.installed.c_str() : nullptr;
}

const char *RES_convention_file()
{
    const char *named = RES_get("name_conv");
    return named != nullptr && named[0] != '\0' ? named : "name_conv";
}
