// upa_file.cpp: the upper-air file layer's front: kind detection, and open, close, rewind,
// header and station operations handed to the back end of the open kind.
#include "vyk.h"
#include "upa_level.h"
#include "upa_report.h"
#include "upa_group.h"
#include "upa_file.h"
#include "upa_file_internal.h"
#include "vykcdf.h"
#include "vyk_state_internal.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr int WORD_MAX = 9;  // the first word of a file that detection looks at

struct State {
    int kind = 0;     // kind of the open file; 0 when none is open
    int access = UPA_ACCESS_READ;
    const UPA_backend *be = nullptr;
    int fd = -1;      // descriptor or netCDF id handed to the caller
    char name[FILE_NAME_MAX + 1] = "";  // the name opened, for messages
};

// The record is the open file's: it lasts while the file is open (the caller's to close).
void reset_record(State &st)
{
    if (st.kind == 0) vyk::fresh(st);
}
/// The file left open, named (and closed when close is set).
int left_open(State &st, std::string &what, bool close);
State &state() { return vyk::state_record<State>(); }

/// The back end of a kind, NULL for a kind the layer does not know.
const UPA_backend *backend(int kind)
{
    switch (kind) {
    case UPA_FILE_OLD4: case UPA_FILE_OLD8: case UPA_FILE_TEXT: case UPA_FILE_PLUS:
    case UPA_FILE_X:
        return &UPA_text_backend;
    case UPA_FILE_CDF_STN: case UPA_FILE_CDF_REP:
        return &UPA_cdf_backend;
    case UPA_FILE_BINARY:
        return &UPA_bin_backend;
    case UPA_FILE_XML:
        return &UPA_xml_backend;
    default:
        return nullptr;
    }
}

/// The first blank-separated word of the stream, at most WORD_MAX characters.
void first_word(FILE *fp, char *word)
{
    int c = getc(fp);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = getc(fp);
    int n = 0;
    while (c != EOF && n < WORD_MAX && !std::isspace(c)) {
        word[n++] = static_cast<char>(c);
        c = getc(fp);
    }
    word[n] = '\0';
    if (c != EOF) ungetc(c, fp);
}

/// Passes the rest of the current line; false at the end of the stream.
bool skip_line(FILE *fp)
{
    for (int c = getc(fp); c != EOF; c = getc(fp))
        if (c == '\n') return true;
    return false;
}

/// The kind of an older text form from its third line: the significant-level count of kind 1
/// (below 22) or the 400 mb group of kind 2.  A file that ends before line 3 holds no station
/// and reads as kind 1; a line 3 without a number is not recognised (-1).
int older_kind(FILE *fp)
{
    if (!skip_line(fp) || !skip_line(fp)) return UPA_FILE_OLD4;
    int c = getc(fp);
    if (c == EOF) return UPA_FILE_OLD4;
    while (c == ' ' || c == '\t') c = getc(fp);
    int value = 0, digits = 0;
    for (; digits < 2 && c != EOF && std::isdigit(c); digits++, c = getc(fp))
        value = value * 10 + (c - '0');
    if (digits == 0) return -1;
    return value < 22 ? UPA_FILE_OLD4 : UPA_FILE_OLD8;
}

/// The dimensions a file of either netCDF layout has (the records', the levels').
constexpr const char *LAYOUT_DIMS[] = {"station", "report", "mant_level", "sigt_level",
                                       "sigw_level"};

/// Whether the netCDF file filename holds a dimension of the layouts (names null) or, with the
/// names of the layouts' variables, one of them: 2 with the record dimension of kind 11, 1
/// otherwise; 0 for neither, -1 when it does not open.  A netCDF-4 file whose groups are not
/// read counts as one (the reader names what it lacks).
int cdf_has_layout(const char *filename, const std::vector<const char *> *names)
{
    // A netCDF-4 file is copied with the variables named alone (none: the dimensions).
    static const char *const no_names[1] = {""};
    const CDF_only_vars only(names ? names->data() : no_names,
                             names ? static_cast<int>(names->size()) : 0);
    if (CDF_open(filename, 0) < 0) return -1;
    int found = CDF_not_read(nullptr, nullptr, 0);
    if (names)
        for (const char *v : *names) found |= CDF_get_var(v) >= 0;
    else
        for (const char *d : LAYOUT_DIMS) found |= CDF_get_dim(d) >= 0;
    if (!names && CDF_get_dim("station") >= 0) found = 2;
    CDF_close();
    return found;
}

/// A netCDF file: kind 11 with a "station" dimension, else 12 when it has a dimension or a
/// variable of the layouts' own; -1 when it does not open (with the reason when the access layer
/// knows it), or holds nothing of either layout (named).
int cdf_kind(const char *filename)
{
    CDF_print_errors(0);
    int found = cdf_has_layout(filename, nullptr);
    if (found == 0) {
        // The layouts' own variables: their station variables of common names (id, lat, ...)
        // do not make a file one of them.
        const std::vector<const char *> own = upa_cdf_names(true);
        found = cdf_has_layout(filename, &own);
    }
    CDF_print_errors(1);
    if (found == -1) upa_cdf_refused(filename);
    if (found == 0)
        MESS_print(M_WARN, "UPA_open: %s: a netCDF file of no upper-air layout (no dimension "
                   "\"station\" or \"report\", no variable of the layouts)\n", filename);
    return found == 2 ? UPA_FILE_CDF_STN : found == 1 ? UPA_FILE_CDF_REP : -1;
}

}  // namespace

int UPA_chktype(const char *filename)
{
    if (!filename) return -1;
    // A FIFO's first bytes would be lost to the look (and its opening waits for a writer).
    if (!FILE_is_stdio(filename) && filename[0] != '|' && !FILE_is_file(filename)) return -1;
    FILE *fp = FILE_open_input(filename, "UPA_open");
    if (!fp) return -1;
    // netCDF files by their magic: classic ("CDF") or netCDF-4 (an HDF5 file).
    const bool netcdf = CDF_file_form(fileno(fp)) != CDF_FORM_NONE;
    char word[WORD_MAX + 1];
    first_word(fp, word);
    int kind = -1;
    if (std::strcmp(word, "ZAZUDI+") == 0) kind = UPA_FILE_PLUS;
    else if (std::strcmp(word, "ZAZUDIx") == 0) kind = UPA_FILE_X;
    else if (std::strcmp(word, "ZAZUDI") == 0) kind = UPA_FILE_TEXT;
    else if (word[0] == '0' || word[0] == '1' || word[0] == '2') kind = older_kind(fp);
    FILE_close(fp);
    if (word[0] == 'C' || netcdf) kind = cdf_kind(filename);
    return kind;
}

int UPA_open(const char *filename, int f_access, int *f_type)
{
    State &st = state();
    if (!filename || !f_type) return -1;
    if (f_access != UPA_ACCESS_READ && f_access != UPA_ACCESS_WRITE) return -1;
    if (st.kind != 0) UPA_close(st.fd);  // one open file: a new open ends the last one
    if (f_access == UPA_ACCESS_READ && !FILE_input_ok(filename, "UPA_open")) return -1;
    int kind = *f_type;
    if (kind == UPA_FILE_DETECT) {
        if (f_access != UPA_ACCESS_READ) return -1;
        kind = UPA_chktype(filename);
    }
    const UPA_backend *be = backend(kind);
    if (!be) return -1;
    const int fd = be->open(filename, f_access, kind);
    if (fd < 0) return -1;
    st.kind = kind;
    st.access = f_access;
    st.be = be;
    st.fd = fd;
    strfcpy(st.name, filename);
    encd_set_kind(kind);
    *f_type = kind;
    return fd;
}

int UPA_close(int)
{
    State &st = state();
    if (st.kind == 0) return -1;
    const int result = st.be->close();
    if (result != 0 && st.access == UPA_ACCESS_WRITE)
        MESS_print(M_WARN, "UPA_close: the upper-air file %s could not be written whole\n",
                   st.name);
    st = State{};
    encd_set_kind(UPA_FILE_DETECT);
    return result;
}

namespace {

int left_open(State &st, std::string &what, bool close)
{
    if (st.kind == 0) return 0;
    what += std::string("  an upper-air file open: ") + st.name + "\n";
    if (close) UPA_close(st.fd);
    return 1;
}

}  // namespace

int UPA_rewind(int)
{
    State &st = state();
    if (st.kind == 0) return -1;
    return st.be->rewind();
}

int UPA_getinfo(int, UPA_info *info)
{
    State &st = state();
    if (st.kind == 0 || !info) return 1;
    return st.be->getinfo(info);
}

int UPA_putinfo(int, UPA_info *info)
{
    State &st = state();
    if (st.kind == 0 || st.access != UPA_ACCESS_WRITE || !info) return -1;
    return st.be->putinfo(info);
}

int UPA_read(int, UPA_report *report, int rep_type, int *statnum)
{
    State &st = state();
    if (st.kind == 0 || st.access != UPA_ACCESS_READ || !report || !statnum || *statnum < 0)
        return -1;
    return st.be->read(report, rep_type, *statnum);
}

int UPA_write(int, UPA_report *report, int, int *statnum)
{
    State &st = state();
    if (st.kind == 0 || st.access != UPA_ACCESS_WRITE || !report || !statnum || *statnum < 0)
        return -1;
    return st.be->write(report, statnum);
}

int UPA_get_kind() { return state().kind; }

// ---------------------------------------------------------------------------------------------
// Shared by the back ends
// ---------------------------------------------------------------------------------------------

void upa_cdf_refused(const char *name)
{
    char why[256];
    if (CDF_hdf5_failure(name, why, sizeof why))
        MESS_print(M_WARN, "UPA_open: %s: the netCDF-4 file could not be read (%s)\n", name, why);
    else
        CDF_header_ok(name, "UPA_open");  // names a damaged header
}

FILE *upa_open_stream(const char *name, int access, bool binary, long *start)
{
    const bool write = access == UPA_ACCESS_WRITE;
    FILE *fp = write ? FILE_open(name, binary ? "wb" : "w") : FILE_open_input(name, "UPA_open");
    *start = fp && write ? FILE_output_start(fp, 0) : -1;
    return fp;
}

int upa_close_stream(FILE *fp, int access, long start)
{
    if (access != UPA_ACCESS_WRITE) {
        FILE_close(fp);
        return 0;
    }
    return FILE_close_output(fp, start, 0) == 0 ? 0 : -1;
}

void upa_surface_as_sig(UPA_report *report)
{
    const UPA_level &sfc = report->man[UPA_MAN_SFC];
    if (report->numsig > 0 || VYK_is_miss(sfc.p)) return;
    report->sig[0] = {sfc.p, sfc.t, sfc.td};
    report->numsig = 1;
}

void upa_surface_as_wind(UPA_report *report)
{
    const UPA_level &sfc = report->man[UPA_MAN_SFC];
    if (report->numwnd > 0 || VYK_is_miss(sfc.p)) return;
    report->wnd[0] = {0, sfc.dir, sfc.spd};
    report->numwnd = 1;
}

int upa_count(long count, int max)
{
    return count < 0 ? 0 : count > max ? max : static_cast<int>(count);
}
