// vykcdf.h: the netCDF access layer used by the profiler and upper-air file modules.
//
// The layer keeps one current file and one current position (or shape), so that a caller names
// a variable and a value and nothing else.  A reader makes its file current with CDF_open or
// CDF_set_fd, sets a position with CDF_set_pos or a block with CDF_set_range, and asks for
// values; a writer defines dimensions and variables over a shape (CDF_set_shape), writes the
// standard attributes, leaves define mode and puts values at positions.
//
// Every typed get or put works on a variable of its own type only; a variable of another type,
// or one whose number of dimensions does not fit the current position, is refused without
// touching the caller's memory.  Library errors are never fatal: the layer switches the
// library's fatal option off before its first library call.
//
// Results: 0 for success and -1 for failure, with the library's message when messages are on
// (CDF_set_opts); ids, counts and sizes are returned directly, -1 for none; a value that could not
// be read is left -9999.
//
// The layer is single-threaded, as the library is: its current file and position, the child
// process that reads netCDF-4 files and the netCDF library beneath it are the process's, so a
// program calls it from one thread at a time.
#ifndef VYKCDF_H
#define VYKCDF_H

#include <cstddef>
#include <limits>
#include <type_traits>

/// netCDF external types (the library's numbering).  The unsigned and 64-bit types are those
/// of CDF-5 and netCDF-4 files.
enum {
    CDF_BYTE = 1,
    CDF_CHAR = 2,
    CDF_SHORT = 3,
    CDF_LONG = 4,  // a 32-bit integer in the file
    CDF_FLOAT = 5,
    CDF_DOUBLE = 6,
    CDF_UBYTE = 7,
    CDF_USHORT = 8,
    CDF_UINT = 9,
    CDF_INT64 = 10,
    CDF_UINT64 = 11,
};

/// Whether an external type holds numbers: every type above but text.
bool CDF_is_number_type(int type);

/// Entries of the current position, range or shape.  Strings use one entry more, so a string
/// position has at most CDF_MAX_DIMS - 1 entries.
constexpr int CDF_MAX_DIMS = 10;

/// The largest dimension length that CDF_get_dim_size reports; longer ones are refused (-1).
constexpr long CDF_MAX_DIM_SIZE = 1L << 24;

/// The largest attribute, in bytes, that CDF_get_glob_att reads.
constexpr long CDF_MAX_ATT_SIZE = 1L << 20;

// ---------------------------------------------------------------------------------------------
// File and definitions: library results (ids, 0 for success, -1 for failure)
// ---------------------------------------------------------------------------------------------

/// Makes val the current file; returns 0.
int CDF_set_fd(int val);

/// 1: each failing call prints the library's message; any other value: silent.  Never fatal.
int CDF_print_errors(int val);
/// The library's messages off for the while (looking up names that may be absent); the
/// setting before is back when the object goes.
class CDF_quiet {
public:
    CDF_quiet();
    ~CDF_quiet();
    CDF_quiet(const CDF_quiet &) = delete;
    CDF_quiet &operator=(const CDF_quiet &) = delete;

private:
    int saved_;
};

/// access 0: read an existing file; 1: create (replacing a regular file of that name, through
/// CDF_create_output); 2: write an existing file in place (through CDF_update_output).  The new
/// id becomes current and is returned, -1 on failure.  Any other access opens nothing and
/// returns the current id.  A classic file whose header counts more records than begin within it is
/// named with both counts: read, it counts only the records it holds (a file larger than the
/// layer reads whole is refused); written, it is refused (records would go after the ones it
/// lacks).
int CDF_open(const char *filename, int access);
/// Opens filename for reading, as CDF_open with access 0, through fd, a descriptor the caller
/// already has open on it (and keeps: it may be closed once this returns).  A classic file of
/// a size that memory holds easily is read through fd alone and served from memory, so the
/// file is opened once; other files are opened by the library by name.
int CDF_open_fd(const char *filename, int fd);

/// Opens filename for reading as CDF_open with access 0 does, for a reader that keeps its own
/// ids: the file does not become current.  The id, or -1 (messages begin with who).  The file
/// ends with CDF_close_input.
int CDF_open_input(const char *filename, const char *who);
/// Closes a file opened for reading by its id (current or not): 0, or -1 when the close failed.
int CDF_close_input(int id);

/// The screening CDF_open gives a file before the library reads it, for readers that open
/// their files through the library themselves: 0 for a classic file whose header is damaged or
/// claims more than the file holds (with "WHO: NAME: damaged netCDF header" while errors are
/// printed) or counts more records than the file holds (named with both counts), or for a
/// netCDF-4 file whose HDF5 superblock is damaged or states more than the file holds ("WHO:
/// NAME: damaged netCDF-4 header (WHAT)"); else 1 (the rest of a netCDF-4
/// file, and files of other kinds, are left to the library).
int CDF_header_ok(const char *filename, const char *who);

/// Whether filename is the netCDF-4 file that last could not be read (netCDF-4 files are read by
/// a child process with limits on its memory and time; one that dies or passes a limit fails the
/// file) and is unchanged since: 1 with the reason into why (size bytes, terminated), else 0.
int CDF_hdf5_failure(const char *filename, char *why, int size);

/// The variables that the netCDF-4 files opened for reading from now on are read for: names
/// (n of them, matched in any case; names null: every variable, as at the start).  A netCDF-4
/// file is copied for reading by a child process, which then copies these variables alone, and
/// the coordinate variables of their dimensions (of one dimension, of its name), with every
/// dimension and attribute: a variable the reader never reads costs nothing, and the copy's limit (half the
/// memory of the machine, or of what the program may still take, and at least 1 GiB) is the
/// limit of those it reads.  The others are absent from the file opened.
/// 0, or -1 (nothing changed) for a list of more than 1000 names or a name longer than a
/// netCDF name.
int CDF_read_vars(const char *const *names, int n);
/// CDF_read_vars for the while: every variable again when the object goes.
class CDF_only_vars {
public:
    CDF_only_vars(const char *const *names, int n) { CDF_read_vars(names, n); }
    ~CDF_only_vars() { CDF_read_vars(nullptr, 0); }
    CDF_only_vars(const CDF_only_vars &) = delete;
    CDF_only_vars &operator=(const CDF_only_vars &) = delete;
};

/// Forms of netCDF file: classic ("CDF" and version 1, 2 or 5 at the start) and netCDF-4 (an
/// HDF5 file: the HDF5 signature at offset 0 or after a user block, at 512, 1024, 2048, ...).
enum { CDF_FORM_NONE = 0, CDF_FORM_CLASSIC = 1, CDF_FORM_HDF5 = 2 };
/// The form of the regular file open on fd, by its magic number or signature alone (nothing
/// else is checked; the file offset stays); CDF_FORM_NONE for any other file.
int CDF_file_form(int fd);
/// Whether the first n bytes of a file begin with the HDF5 signature: a netCDF-4 file stored
/// without a user block, whatever its first bytes hold further on (the text of an attribute, say).
bool CDF_hdf5_at_start(const unsigned char *head, size_t n);

/// Defines a dimension (size 0: the unlimited record dimension); returns its id.
int CDF_def_dim(const char *name, int size);
int CDF_end_def();
/// Closes the current file; afterwards no file is current.  0, or -1 when the close failed (a
/// file written by CDF_open with access 1 or 2 then leaves nothing behind, as CDF_close_output
/// does).
int CDF_close();

// Output files.  A new netCDF output ends like every other output of the system: the library
// builds the file in memory, and the close writes it through the file layer's output (FILE_open
// and FILE_close_output), so that a write that fails anywhere, the library's last ones
// included, fails the close; the file then takes the name's place only when it was written
// whole, and a file that was there stays as it was when it was not.  A name that is not a
// regular file is never replaced.  An existing file is changed in place (CDF_update_output).

/// Creates filename for writing, to replace a regular file of that name at the close; a name
/// that exists and is not a regular file (a device, a FIFO, a directory) is refused with a
/// message before anything is created.  The id (not made current), or -1.  The file ends with
/// CDF_close_output.
int CDF_create_output(const char *filename);
/// Opens the existing classic netCDF file filename for changing in place through the library:
/// its header is screened as for reading, and the file is locked against other programs
/// changing it until CDF_close_output (FILE_lock_output: a second program waits).  Nothing is
/// read into memory beyond what the library reads.  When the change fails or is given up, the
/// close puts back the file's size and its header's record count: records added (all that the
/// grid files add) leave the file as it was, byte for byte; values written over the records it
/// held cannot be taken back.  A name that is no regular file, a netCDF-4 file and a file of
/// another kind are refused before anything is written.  Every refusal and failure is named
/// with "WHO: ..." (who: the caller's name).  The id (not made current), or -1.
int CDF_update_output(const char *filename, const char *who = "CDF_update_output");
/// Closes the file id.  0 when the close succeeded and the writer reports no failure of its own
/// (failed 0); otherwise -1, and the output of CDF_create_output leaves nothing behind (the
/// file it was to replace stays), the file of CDF_update_output is put back as it was.  A
/// failure of the library's last writes to a file changed in place is named; otherwise
/// nothing is printed: the writer names the file in its message.
int CDF_close_output(int id, int failed);
int CDF_get_dim(const char *name);
int CDF_get_var(const char *name);
/// Length of a dimension (-1: the record dimension's number of records); -1 on failure or when
/// the length exceeds CDF_MAX_DIM_SIZE.
int CDF_get_dim_size(int dim);

/// Whether the current file holds name (a variable or a dimension; NULL: any group besides the
/// root) and the layer does not read it: a netCDF-4 file is read through a classic copy, which
/// cannot hold compound, variable-length or opaque types nor groups.  1 with why (size bytes,
/// terminated: "is of a compound type", "lies in group /obs, which is not read", "its groups
/// /obs are not read"), else 0 (absent, or read).  A reader that misses a variable asks this
/// to name why.
int CDF_not_read(const char *name, char *why, size_t size);

/// The external type of a variable (CDF_BYTE to CDF_DOUBLE) and the lengths of its dimensions
/// (the record dimension: its number of records) into dims (CDF_MAX_DIMS entries; may be NULL).
/// Returns the number of dimensions, or -1 when there is no such variable, it has more than
/// CDF_MAX_DIMS dimensions or a length exceeds CDF_MAX_DIM_SIZE.
int CDF_get_var_info(int var, int *type, long *dims);

/// Defines a variable of any type over ndims dimension ids (at most CDF_MAX_DIMS).
int CDF_def_var_list(const char *name, int type, int ndims, const int *dims);

// Variables of type float, long, short, byte and char over the current shape.
int CDF_def_float_var(const char *name);
int CDF_def_long_var(const char *name);
int CDF_def_short_var(const char *name);
int CDF_def_byte_var(const char *name);
int CDF_def_char_var(const char *name);

// ---------------------------------------------------------------------------------------------
// Shape and position: 0, or -1 (state unchanged) for more than CDF_MAX_DIMS entries or negative
// values.  A shape and a position share the same list and replace each other.
// ---------------------------------------------------------------------------------------------

int CDF_set_shape_list(int num, const long *dims);
/// One value per dimension; the count is 1 everywhere.
int CDF_set_pos_list(int num, const long *index);
/// start and count per dimension.
int CDF_set_range_list(int num, const long *start, const long *count);

namespace cdf_detail {
template <class T> constexpr bool is_index = std::is_integral_v<T> || std::is_enum_v<T>;
}

/// CDF_def_var(name, type, ndims, d1, ..., dndims)
template <class... D> int CDF_def_var(const char *name, int type, int ndims, D... dims)
{
    static_assert((cdf_detail::is_index<D> && ...), "dimension ids are integers");
    if (ndims != static_cast<int>(sizeof...(D)))
        return -1;
    if constexpr (sizeof...(D) == 0) {
        return CDF_def_var_list(name, type, 0, nullptr);
    } else {
        const int list[] = {static_cast<int>(dims)...};
        return CDF_def_var_list(name, type, ndims, list);
    }
}

/// CDF_set_shape(num, d1, ..., dnum): the current shape becomes these dimension ids.
template <class... D> int CDF_set_shape(int num, D... dims)
{
    static_assert((cdf_detail::is_index<D> && ...), "dimension ids are integers");
    if (num != static_cast<int>(sizeof...(D)))
        return -1;
    if constexpr (sizeof...(D) == 0) {
        return CDF_set_shape_list(0, nullptr);
    } else {
        const long list[] = {static_cast<long>(dims)...};
        return CDF_set_shape_list(num, list);
    }
}

/// CDF_set_pos(num, i1, ..., inum): the position of single values.
template <class... I> int CDF_set_pos(int num, I... index)
{
    static_assert((cdf_detail::is_index<I> && ...), "positions are integers");
    if (num != static_cast<int>(sizeof...(I)))
        return -1;
    if constexpr (sizeof...(I) == 0) {
        return CDF_set_pos_list(0, nullptr);
    } else {
        const long list[] = {static_cast<long>(index)...};
        return CDF_set_pos_list(num, list);
    }
}

/// CDF_set_range(num, s1, c1, ..., snum, cnum): a block of values.
template <class... I> int CDF_set_range(int num, I... pairs)
{
    static_assert((cdf_detail::is_index<I> && ...), "starts and counts are integers");
    if (2 * num != static_cast<int>(sizeof...(I)) || num > CDF_MAX_DIMS)
        return -1;
    if constexpr (sizeof...(I) == 0) {
        return CDF_set_range_list(0, nullptr, nullptr);
    } else {
        const long list[] = {static_cast<long>(pairs)...};
        long start[sizeof...(I) / 2], count[sizeof...(I) / 2];
        for (size_t i = 0; i < sizeof...(I) / 2; i++) {
            start[i] = list[2 * i];
            count[i] = list[2 * i + 1];
        }
        return CDF_set_range_list(num, start, count);
    }
}

// ---------------------------------------------------------------------------------------------
// Attributes of the current file (id: a variable id); library status 0 or -1
// ---------------------------------------------------------------------------------------------

/// A global text attribute of the value's length (no NUL stored).
int CDF_put_glob_att(const char *name, const char *value);
/// Reads a global attribute as stored into value (size bytes) and terminates it; a longer
/// attribute is cut to size - 1 bytes.  On failure value becomes the empty text.
int CDF_get_glob_att(const char *name, char *value, int size);
template <size_t N> int CDF_get_glob_att(const char *name, char (&value)[N])
{
    return CDF_get_glob_att(name, value, static_cast<int>(N));
}
/// "long_name" and "units", each only when given; 0, or -1 when a write failed.
int CDF_put_base_att(int id, const char *long_name, const char *units);
/// "valid_range": two floats, or two 32-bit integers (-1 when a value does not fit).
int CDF_put_float_range_att(int id, float min, float max);
int CDF_put_long_range_att(int id, long min, long max);
/// "_FillValue": the float -9999, or a 32-bit integer.
int CDF_put_fill_att(int id);
int CDF_put_long_fill_att(int id, long val);

// ---------------------------------------------------------------------------------------------
// Values at the current position.  With no file current or var -1 nothing is touched: the puts
// return 0, the single gets their missing value (-9999; -1 for bytes; a blank for chars), the
// array gets -1 and CDF_get_str 0.
// ---------------------------------------------------------------------------------------------

int CDF_put_float(int var, float value);
int CDF_put_double(int var, double value);
/// -1 when the value does not fit a 32-bit integer.
int CDF_put_long(int var, long value);
int CDF_put_short(int var, short value);
int CDF_put_byte(int var, char value);
int CDF_put_char(int var, char value);
/// The block start/count, the last dimension varying fastest.
int CDF_put_float_array(int var, const float *array);
int CDF_put_byte_array(int var, const char *array);
/// The text and its NUL along one more dimension, from index 0.
int CDF_put_str(int var, const char *str);

// Single values: a failed read gives the missing value.
float CDF_get_float(int var);
double CDF_get_double(int var);
long CDF_get_long(int var);
char CDF_get_byte(int var);
char CDF_get_char(int var);

/// Blocks: 0, or -1 on failure, when the values that could not be read are -9999 (-1 for bytes).
int CDF_get_float_array(int var, float *array);
int CDF_get_double_array(int var, double *array);
int CDF_get_byte_array(int var, char *array);
/// Values of a numeric variable of any external type (CDF_is_number_type), converted to
/// double as they are stored: one value at the current position, or the current block (0, or
/// -1 on failure, when the values that could not be read are -9999).  A text variable is
/// refused.
double CDF_get_number(int var);
int CDF_get_number_array(int var, double *array);

// ---------------------------------------------------------------------------------------------
// How the numbers of a variable are stored, by the attributes of the netCDF and CF conventions:
// packed values (value = stored * scale_factor + add_offset), the stored values that mark no
// value (_FillValue, or without it the library's default fill of the type, bytes excepted;
// missing_value), the valid range of stored values (valid_range, or valid_min and valid_max),
// and signed integers that hold unsigned ones (_Unsigned "true").  The marks and the range are
// of stored values, in the variable's type.
// ---------------------------------------------------------------------------------------------

/// The most values that missing_value may list.
constexpr int CDF_MAX_MARKS = 8;

struct CDF_packing {
    int type = 0;                  // external type of the variable
    bool as_unsigned = false;      // _Unsigned "true" on a signed integer type
    double scale = 1, offset = 0;  // scale_factor and add_offset
    int num_marks = 0;             // stored values that mark no value
    double mark[CDF_MAX_MARKS + 1] = {};
    double min = -std::numeric_limits<double>::infinity();  // the valid range
    double max = std::numeric_limits<double>::infinity();
    /// The unpacked value in the reader's units: value * units_scale + units_offset (see
    /// CDF_get_units).
    double units_scale = 1, units_offset = 0;
};

/// The packing of the numeric variable var of the current file: 0, or -1 when an attribute
/// cannot be honoured (the reader then leaves the variable out), with what is wrong in why
/// ("scale_factor is not a number", "valid_range holds 3 values", ...): among them a mark or a
/// range of another type than the packed values of a packed variable, which readers take
/// either for packed or for unpacked values.  A variable of any other type is refused too.
int CDF_get_packing(int var, CDF_packing *p, char *why, size_t size);
/// A stored value unpacked (and in the reader's units): -9999 when it marks no value, lies
/// outside the valid range or is not finite.
double CDF_unpack(const CDF_packing &p, double stored);

// ---------------------------------------------------------------------------------------------
// The units of a variable's values, from its "units" attribute, converted to the units a
// reader's layout takes.  Each quantity has the spellings it accepts in the unit vocabulary,
// with exact factors (vykunit.h says why): udunits and CF spellings of common use ("m/s",
// "m s-1", "meters/second", "knots", "kt", "km", "hPa", "Pa", "K", "degC", "degrees_north",
// ...); times are "UNIT since DATE" with seconds, minutes, hours or days and any base date (and
// a "calendar" of the Gregorian calendar).  Units a table does not hold are not converted here (-1 and why): the readers
// take such values as the layout's own units with a warning naming file, variable and units,
// except times, which cannot be guessed and are refused.
// ---------------------------------------------------------------------------------------------

/// Quantities whose units a reader converts (the layout's own units are one of their
/// spellings): speeds, lengths and heights, pressures, temperatures, latitudes, longitudes
/// (east or west positive), directions, rain rates, relative humidities, durations, and times
/// ("UNIT since DATE").
enum CDF_quantity {
    CDF_SPEED, CDF_LENGTH, CDF_PRESSURE, CDF_TEMPERATURE, CDF_LATITUDE, CDF_LONGITUDE,
    CDF_DIRECTION, CDF_RAIN_RATE, CDF_HUMIDITY, CDF_DURATION, CDF_TIME,
};

/// Sets p->units_scale and p->units_offset so that CDF_unpack gives the values of var (of the
/// current file) in own, the units of quantity q that the reader takes (also taken when var has
/// no "units" or an empty one).  0, or -1 with why when the units cannot be honoured: "units
/// \"furlongs\" are not read", "units is not text", "calendar \"noleap\" is not read".
int CDF_get_units(int var, int q, const char *own, CDF_packing *p, char *why, size_t size);
/// The conversion of a units text of quantity q into own: value * *scale + *offset.  0, or -1
/// with why when the text (or own) is not a spelling the table of q holds.
int CDF_units_conversion(int q, const char *text, const char *own, double *scale,
                         double *offset, char *why, size_t size);
/// Whether a units text is a time's, "UNIT since DATE", whether or not the table reads its unit
/// and date: a time in units the table does not read is refused, never taken for another.
bool CDF_units_are_time(const char *text);
/// CDF_get_number and CDF_get_number_array, unpacked by p: a value that could not be read is
/// -9999 too.
double CDF_get_value(int var, const CDF_packing &p);
int CDF_get_values(int var, const CDF_packing &p, double *array);
/// len characters along one more dimension into str (len + 1 bytes), terminated at str[len];
/// 1, or 0 on failure, when a read that failed leaves the empty text.
int CDF_get_str(int var, int len, char *str);

// ---------------------------------------------------------------------------------------------
// Variables read by their dimensions.  A reader names the dimensions it reads a variable by, in
// its own order; the file may store them in any order (a producer's tool reorders them at will),
// and the values come in the reader's order, its last axis varying fastest.  Dimensions of the
// variable that the reader does not name must hold one entry (read at 0).  A block stored in the
// reader's order is read as CDF_get_values reads it; one stored otherwise is read in the file's
// order and put into the reader's.
// ---------------------------------------------------------------------------------------------

/// A reader's axis that names no dimension: the one dimension of the variable left over (the
/// characters of a text; levels whose dimension a layout does not name).
constexpr int CDF_OTHER_DIM = -2;

/// Where a reader's axes stand among the dimensions of a variable (CDF_get_axes).
struct CDF_axes {
    int n = 0;                    // the reader's axes
    int nd = 0;                   // the variable's dimensions
    int at[CDF_MAX_DIMS] = {};    // the place of each axis among the variable's dimensions
    long len[CDF_MAX_DIMS] = {};  // the length of each axis
};

/// Matches the dimensions of var (of the current file) to a reader's axes: dims holds n
/// dimension ids in the reader's order (-1 the record dimension, CDF_OTHER_DIM the one dimension
/// left; at most one such axis).  0 with the match in *axes; -1 with why when var cannot be read
/// so: "has no dimension station", "has no record dimension", "has dimension x twice", "has 1
/// dimensions where 2 are read", "has dimension time of 2 entries besides those read", "has
/// dimensions time and level where one is read".
int CDF_get_axes(int var, int n, const int *dims, CDF_axes *axes, char *why, size_t size);
/// CDF_get_axes for a value per record: var read by the record dimension dim (-1 the unlimited
/// one), or a variable of no dimensions, whose one value serves every record (axes.n 0).
int CDF_get_record_axes(int var, int dim, CDF_axes *axes, char *why, size_t size);
/// The block of the numeric variable var that start and count give along its axes (axes.n
/// entries each), into array in the reader's order: unpacked by p (CDF_get_values), or as
/// stored (CDF_get_numbers_along).  0, or -1 when it cannot be read (the values then -9999).
int CDF_get_values_along(int var, const CDF_axes &axes, const CDF_packing &p, const long *start,
                         const long *count, double *array);
int CDF_get_numbers_along(int var, const CDF_axes &axes, const long *start, const long *count,
                          double *array);
/// The same of a variable of floats, as stored (CDF_get_float_array).
int CDF_get_floats_along(int var, const CDF_axes &axes, const long *start, const long *count,
                         float *array);
/// len characters of the text variable var along its last axis from 0, at start along the
/// others (axes.n - 1 entries), into str (len + 1 bytes), terminated at str[len]: 1, or 0 on
/// failure, when str holds the empty text.
int CDF_get_str_along(int var, const CDF_axes &axes, const long *start, int len, char *str);

#endif
