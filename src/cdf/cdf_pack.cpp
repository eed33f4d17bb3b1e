// netCDF access layer: how the numbers of a variable are stored, read from its attributes by
// the conventions of netCDF and CF, and the unpacking of a stored value by them.
//
// The attributes are data: each is checked for its type and its number of values before it is
// used, and one that cannot be honoured (a scale that is text, zero or not finite, a valid
// range of three values, an _Unsigned that is neither "true" nor "false", a missing value of
// another type than the packed values it marks) refuses the variable, named, instead of being
// passed over: a value read without it would be wrong.
#include "vykbase.h"
#include "vykcdf.h"
#include "cdf_internal.h"

#include <netcdf.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <strings.h>

namespace {

/// A numeric attribute of a variable (at most CDF_MAX_MARKS values).
struct Att {
    bool present = false;
    nc_type type = NC_NAT;
    size_t len = 0;
    double v[CDF_MAX_MARKS] = {};
};

/// Reads the numeric attribute name of var (at most `most` values) into *a: false when it is
/// there and cannot be used, with why.
bool read_att(int fd, int var, const char *name, size_t most, Att *a, char *why, size_t size)
{
    nc_type type;
    size_t len = 0;
    if (nc_inq_att(fd, var, name, &type, &len) != NC_NOERR)
        return true;  // absent
    if (!CDF_is_number_type(type))
        cdf_fault(why, size, "%s is not a number", name);
    else if (len < 1 || len > most)
        cdf_fault(why, size, "%s holds %zu values", name, len);
    else if (nc_get_att_double(fd, var, name, a->v) != NC_NOERR)
        cdf_fault(why, size, "%s cannot be read", name);
    else
        a->present = true;
    a->type = type;
    a->len = len;
    return a->present;
}

/// The bits of an integer type, 0 for others.
int integer_bits(int type)
{
    switch (type) {
    case NC_BYTE: case NC_UBYTE: return 8;
    case NC_SHORT: case NC_USHORT: return 16;
    case NC_INT: case NC_UINT: return 32;
    case NC_INT64: case NC_UINT64: return 64;
    default: return 0;
    }
}

bool signed_integer(int type)
{
    return type == NC_BYTE || type == NC_SHORT || type == NC_INT || type == NC_INT64;
}

/// A signed integer taken for the unsigned integer of the same bits.
double unsigned_of(int type, double v)
{
    return v < 0 ? v + std::ldexp(1.0, integer_bits(type)) : v;
}

/// v as the variable stores it: a float variable holds the float nearest to it (an attribute
/// of type double marks that float); the unsigned reading of signed integers applies.
double as_stored(const CDF_packing &p, double v)
{
    if (p.type == NC_FLOAT && std::isfinite(v) && std::fabs(v) <= FLT_MAX)
        v = static_cast<float>(v);
    return p.as_unsigned ? unsigned_of(p.type, v) : v;
}

/// The library's fill value of a type, which a value never written holds; NaN for bytes, whose
/// every value is a number in use.  Signed integers that hold unsigned ones are filled as the
/// unsigned type is.
double default_fill(int type, bool as_unsigned)
{
    if (as_unsigned)
        type = type == NC_SHORT ? NC_USHORT : type == NC_INT ? NC_UINT
                                            : type == NC_INT64 ? NC_UINT64 : type;
    switch (type) {
    case NC_SHORT: return NC_FILL_SHORT;
    case NC_INT: return NC_FILL_INT;
    case NC_FLOAT: return static_cast<double>(NC_FILL_FLOAT);
    case NC_DOUBLE: return NC_FILL_DOUBLE;
    case NC_USHORT: return NC_FILL_USHORT;
    case NC_UINT: return NC_FILL_UINT;
    case NC_INT64: return static_cast<double>(NC_FILL_INT64);
    case NC_UINT64: return static_cast<double>(NC_FILL_UINT64);
    default: return NAN;
    }
}

/// _Unsigned: "true" or "false" in any case; anything else is refused.
int read_unsigned(int fd, int var, CDF_packing *p, char *why, size_t size)
{
    nc_type type;
    size_t len = 0;
    if (nc_inq_att(fd, var, "_Unsigned", &type, &len) != NC_NOERR)
        return 0;
    char text[8] = "";
    if (type != NC_CHAR || len >= sizeof text ||
        nc_get_att_text(fd, var, "_Unsigned", text) != NC_NOERR)
        return cdf_fault(why, size, "_Unsigned is not \"true\" or \"false\"");
    text[len] = '\0';
    if (strcasecmp(text, "true") != 0 && strcasecmp(text, "false") != 0)
        return cdf_fault(why, size, "_Unsigned is \"%s\", not \"true\" or \"false\"", text);
    p->as_unsigned = strcasecmp(text, "true") == 0 && signed_integer(p->type);
    return 0;
}

/// The name of an external type, as CDL writes it.
const char *type_name(int type)
{
    static const char *const names[] = {"", "byte", "char", "short", "int", "float", "double",
                                        "ubyte", "ushort", "uint", "int64", "uint64"};
    return type >= 1 && type <= NC_UINT64 ? names[type] : "of another type";
}

/// The attributes of marks and ranges of a packed variable are of its packed type; one of
/// another type (the type of the unpacked values) is read as packed by some readers and as
/// unpacked by others, and is refused.
int check_packed_type(const Att &a, const char *name, nc_type type, char *why, size_t size)
{
    if (a.present && a.type != type)
        return cdf_fault(why, size, "%s is %s, the packed values %s", name, type_name(a.type),
                     type_name(type));
    return 0;
}

/// The marks of no value: _FillValue (of the variable's type: the library writes it so) or
/// the default fill, and missing_value.
void set_marks(CDF_packing *p, const Att &fill, const Att &missing)
{
    if (fill.present)
        p->mark[p->num_marks++] = as_stored(*p, fill.v[0]);
    else if (const double d = default_fill(p->type, p->as_unsigned); !std::isnan(d))
        p->mark[p->num_marks++] = d;
    for (size_t k = 0; k < missing.len && missing.present; k++)
        p->mark[p->num_marks++] = as_stored(*p, missing.v[k]);
}

/// The valid range from valid_range, or valid_min and valid_max.
int set_range(CDF_packing *p, const Att &range, const Att &lo, const Att &hi, char *why,
              size_t size)
{
    if (range.present && range.len != 2)
        return cdf_fault(why, size, "valid_range holds %zu values", range.len);
    if (range.present) {
        p->min = as_stored(*p, range.v[0]);
        p->max = as_stored(*p, range.v[1]);
    } else {
        if (lo.present)
            p->min = as_stored(*p, lo.v[0]);
        if (hi.present)
            p->max = as_stored(*p, hi.v[0]);
    }
    if (std::isnan(p->min) || std::isnan(p->max) || p->min > p->max)
        return cdf_fault(why, size, "the valid range %g to %g holds no value", p->min, p->max);
    return 0;
}

}  // namespace

int cdf_fault(char *why, size_t size, const char *format, ...)
{
    if (why != nullptr && size > 0) {
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(why, size, format, ap);
        va_end(ap);
    }
    return -1;
}

int CDF_get_packing(int var, CDF_packing *p, char *why, size_t size)
{
    if (p == nullptr)
        return -1;
    *p = CDF_packing();
    const int fd = cdf_current_fd();
    cdf_start_library();
    nc_type type;
    if (fd == -1 || var < 0 ||
        nc_inq_var(fd, var, nullptr, &type, nullptr, nullptr, nullptr) != NC_NOERR)
        return cdf_fault(why, size, "the variable cannot be read");
    if (!CDF_is_number_type(type))
        return cdf_fault(why, size, "the variable holds no numbers");
    p->type = type;
    // An attribute that the copy of a netCDF-4 file could not carry is not passed over.
    for (const char *name : {"_Unsigned", "scale_factor", "add_offset", "_FillValue",
                             "missing_value", "valid_range", "valid_min", "valid_max"})
        if (std::string left; cdf_att_left_out(fd, var, name, &left))
            return cdf_fault(why, size, "%s %s", name, left.c_str());
    if (read_unsigned(fd, var, p, why, size) != 0)
        return -1;
    Att scale, offset, fill, missing, range, lo, hi;
    if (!read_att(fd, var, "scale_factor", 1, &scale, why, size) ||
        !read_att(fd, var, "add_offset", 1, &offset, why, size) ||
        !read_att(fd, var, "_FillValue", 1, &fill, why, size) ||
        !read_att(fd, var, "missing_value", CDF_MAX_MARKS, &missing, why, size) ||
        !read_att(fd, var, "valid_range", 2, &range, why, size) ||
        !read_att(fd, var, "valid_min", 1, &lo, why, size) ||
        !read_att(fd, var, "valid_max", 1, &hi, why, size))
        return -1;
    if (scale.present) {
        if (!std::isfinite(scale.v[0]) || scale.v[0] == 0)
            return cdf_fault(why, size, "scale_factor is %g", scale.v[0]);
        p->scale = scale.v[0];
    }
    if (offset.present) {
        if (!std::isfinite(offset.v[0]))
            return cdf_fault(why, size, "add_offset is %g", offset.v[0]);
        p->offset = offset.v[0];
    }
    if (scale.present || offset.present) {
        const struct {
            const Att &att;
            const char *name;
        } marks[] = {{missing, "missing_value"}, {range, "valid_range"},
                     {lo, "valid_min"}, {hi, "valid_max"}};
        for (const auto &m : marks)
            if (check_packed_type(m.att, m.name, type, why, size) != 0)
                return -1;
    }
    set_marks(p, fill, missing);
    return set_range(p, range, lo, hi, why, size);
}

double CDF_unpack(const CDF_packing &p, double stored)
{
    if (!std::isfinite(stored))
        return VYK_MISS;
    if (p.as_unsigned)
        stored = unsigned_of(p.type, stored);
    for (int k = 0; k < p.num_marks; k++)
        if (stored == p.mark[k])
            return VYK_MISS;
    if (stored < p.min || stored > p.max)
        return VYK_MISS;
    const double value = (stored * p.scale + p.offset) * p.units_scale + p.units_offset;
    return std::isfinite(value) ? value : VYK_MISS;
}
