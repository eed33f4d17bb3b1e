// grd_math.cpp: the grid-function evaluator: the text of a function split into name and type,
// the setup that every function shares (argument checks, the output's values and header,
// cursors), dispatch by name to the tables of functions, and the general functions:
// smoothing, copies, coordinate grids, reductions, arithmetic, elementary and trigonometric
// functions.
//
// Arithmetic is done in single precision and the library functions in double precision; a
// result that is not a finite number is stored as -9999.
#include "grd_math_internal.h"
#include "grd_oper.h"
#include "grd_kin.h"
#include "vykvar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

/// Longest name part printed in a message.
constexpr int NAME_SHOWN = 64;

bool present(float v) { return grd_present(v); }

float constant_of(const float *values, int slot) { return values ? values[slot] : VYK_MISS_F; }

bool same_size(const Domain &a, const Domain &b) { return a.nx == b.nx && a.ny == b.ny; }

/// A record that can hold the result: values of a known size, or a georeference.
bool has_shape(const GRD_report *g) { return g->grid || grd_domain_points(g->domain) > 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The setup
// ---------------------------------------------------------------------------------------------

int GRD_find_num_data(GRD_report *const *grids, const float *values)
{
    // Counts argument slots upward from slot 1, slot 0 being the output, while each slot holds a
    // grid or a constant that is not missing, stopping at the first empty slot. For example, a
    // grid in slot 1, the constant 3 in slot 2 and nothing in slot 3 give 2.
    if (!grids) return 0;
    int n = 0;
    for (int slot = 1; slot < GRD_MATH_SLOTS; slot++) {
        if (!grids[slot] && VYK_is_miss(constant_of(values, slot))) break;
        n++;
    }
    return n;
}

float GRD_get_math_val(int ind, float *const *ptr, const float *values)
{
    // An index outside the slots gives -9999; a slot with no cursor reads its constant from
    // values, or -9999 when there is no values array.
    if (!ptr || ind < 0 || ind >= GRD_MATH_SLOTS) return VYK_MISS_F;
    return ptr[ind] ? *ptr[ind] : constant_of(values, ind);
}

namespace {

/// The checks of the setup that change nothing: every argument present, the outputs there,
/// the grids of one size.  The record that gives the result its size, or NULL.
const GRD_report *check_setup(int num, int s, GRD_report *const *grids, const float *values,
                              const GRD_report *&first)
{
    // A vector function (s = 1) uses slots 0 and 1 for its two outputs, so its arguments sit in
    // slots 2 to num + 1, and these must still fit below GRD_MATH_SLOTS.
    if (num < 0 || num + s > GRD_MATH_SLOTS - 1) {
        MESS_print(M_WARN_C, "GRD_math: More than %d argument slots\n", GRD_MATH_SLOTS - 1);
        return nullptr;
    }
    GRD_report *const outs[2] = {grids[0], s ? grids[1] : nullptr};
    // A missing output, or a vector function whose second output is missing or is the first one,
    // fails here with no message.
    if (!outs[0] || (s && (!outs[1] || outs[1] == outs[0]))) return nullptr;
    first = nullptr;
    bool ok = true;
    // Each argument is either a grid with values, the first of which is remembered for the header,
    // or a constant that must be present and finite. Any bad constant fails the setup, but only
    // after every slot has been looked at.
    for (int slot = 1 + s; slot <= num + s; slot++) {
        if (grd_holds_values(grids[slot])) {
            if (!first) first = grids[slot];
            continue;
        }
        const float v = constant_of(values, slot);
        if (VYK_is_miss(v) || !std::isfinite(v)) ok = false;
    }
    if (!ok) return nullptr;
    for (const GRD_report *o : outs) {
        // An output that already holds values must know its size, because those values are written
        // over in place.
        if (o && o->grid && grd_points(o) == 0) {
            MESS_print(M_WARN_C, "GRD_math: Output grid of unknown size\n");
            return nullptr;
        }
    }
    // The output sets the result's size when it has values or a georeference; otherwise the first
    // grid argument does. Every grid, outputs included, is then checked against this size.
    const GRD_report *shape = has_shape(outs[0]) ? outs[0] : first;
    if (!shape) {
        MESS_print(M_WARN_C, "GRD_math: No grid argument to give the result its grid\n");
        return nullptr;
    }
    // Only nx and ny are compared, so grids on different projections but with equal counts pass.
    auto differs = [&](const GRD_report *g) {
        if (!same_size(g->domain, shape->domain)) {
            MESS_print(M_WARN_C, "GRD_math: Grids of different sizes: %dx%d and %dx%d\n",
                       shape->domain.nx, shape->domain.ny, g->domain.nx, g->domain.ny);
            return true;
        }
        return false;
    };
    for (const GRD_report *o : outs)
        if (o && has_shape(o) && differs(o)) return nullptr;
    for (int slot = 1 + s; slot <= num + s; slot++)
        if (grd_holds_values(grids[slot]) && differs(grids[slot])) return nullptr;
    return shape;
}

}  // namespace

int GRD_math_setup(float **ptr, int *nx, int *ny, int num, GRD_report **grids,
                   const float *values, const char *func, const char *type, const char *units)
{
    // Null pointers fail quietly; MathCall::setup adds the "Invalid grids" warning.
    if (!ptr || !nx || !ny || !grids || !func) return 0;
    const int s = GRD_is_vect_func(func) ? 1 : 0;
    const GRD_report *first = nullptr;
    const GRD_report *shape = check_setup(num, s, grids, values, first);
    if (!shape) return 0;

    GRD_report *const outs[2] = {grids[0], s ? grids[1] : nullptr};
    for (GRD_report *o : outs) {
        if (!o || o->grid) continue;
        // An output with no domain takes its header from the first grid argument. The second
        // output of a vector function falls back on the first output, which this loop has already
        // filled in.
        if (grd_domain_points(o->domain) == 0) GRD_copy_info(o, first ? first : outs[0]);
        if (!GRD_alloc(o)) return 0;
    }
    // Cursors for constants stay NULL so that readers fall back on values[slot].
    for (int slot = 0; slot < GRD_MATH_SLOTS; slot++) ptr[slot] = nullptr;
    ptr[0] = outs[0]->grid;
    if (s) ptr[1] = outs[1]->grid;
    for (int slot = 1 + s; slot <= num + s; slot++)
        if (grd_holds_values(grids[slot])) ptr[slot] = grids[slot]->grid;
    *nx = outs[0]->domain.nx;
    *ny = outs[0]->domain.ny;

    // The variable is looked up by the type after the dash when there is one, else by the
    // function's name.
    outs[0]->var = VAR_search_var_num(type && type[0] ? type : func);
    if (units && units[0]) {
        // The units are copied once into a local buffer, so the text stays whole even when units
        // points into an output's own units field that is then overwritten.
        char text[GRD_UNITS_LEN];
        strfcpy(text, units);
        for (GRD_report *o : outs) {
            if (!o) continue;
            strfcpy(o->units, text);
            GRD_make_datatype(o, nullptr);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// One call
// ---------------------------------------------------------------------------------------------

MathCall::MathCall(const char *func, const char *type, GRD_report **grids, const float *values)
    : func_(func), type_(type), grids_(grids), values_(values),
      shift_(GRD_is_vect_func(func) ? 1 : 0)
{
}

bool MathCall::setup(int num, const char *units, const char *func)
{
    // A func given here replaces the call's own name for the setup only; any failure also prints
    // the generic warning.
    if (GRD_math_setup(ptr_, &nx_, &ny_, num, grids_, values_, func ? func : func_, type_, units))
        return true;
    refuse();
    return false;
}

int MathCall::refuse() const
{
    // Always 0, so a function can end with "return c.refuse();".
    MESS_print(M_WARN_C, "GRD_math: Invalid grids\n");
    return 0;
}

GRD_report *MathCall::rec(int k) const
{
    GRD_report *g = grids_[slot(k)];
    // Constants give NULL, so callers can tell whether an argument is a grid.
    return grd_holds_values(g) ? g : nullptr;
}

MathArg MathCall::arg(int k) const
{
    static const float missing = VYK_MISS_F;
    const int s = slot(k);
    // A grid argument is paired with 1 and a constant with 0. A constant points at its own slot in
    // values, or at one shared -9999 when there is no values array.
    if (ptr_[s]) return {ptr_[s], 1};
    return {values_ ? &values_[s] : &missing, 0};
}

void MathCall::convert(int k, const char *units) const
{
    // Only grid arguments are converted; constants keep their values.
    if (GRD_report *g = rec(k)) GRD_units(g, units);
}

// ---------------------------------------------------------------------------------------------
// The general functions
// ---------------------------------------------------------------------------------------------

namespace {

constexpr int SMOOTH_REACH = 4;  // neighbours on each side: a 9 x 9 neighbourhood

/// Weighted mean over the 9 x 9 neighbourhood, weights exp((di^2 + dj^2) / r) (no minus sign:
/// a negative r weights near points more); missing neighbours are left out, r = 0 copies.
int smooth(MathCall &c)
{
    // Takes two arguments: the field and the weight parameter r, which may itself be a grid,
    // giving a different r at each point.
    if (!c.setup(2)) return 0;
    const GRD_report *a = c.rec(1);
    // The field must be a grid, and the output may not share its values, since smoothing in place
    // would read points already smoothed.
    if (!a || a->grid == c.out_values()) return c.refuse();
    const MathArg r = c.arg(2);
    const float *A = a->grid;
    float *O = c.out_values();
    const int nx = c.nx(), ny = c.ny();
    constexpr int W = 2 * SMOOTH_REACH + 1;
    std::array<float, W * W> weight{};
    // NaN equals nothing, so the first present r always builds the table.
    float weights_of = NAN;
    size_t k = 0;
    for (int j = 0; j < ny; j++) {
        for (int i = 0; i < nx; i++, k++) {
            const float rk = r[k];
            if (!present(A[k]) || !present(rk)) {
                O[k] = VYK_MISS_F;
                continue;
            }
            if (rk == 0) {
                O[k] = A[k];
                continue;
            }
            // The 81 weights are rebuilt only when r changes from the previous point, so a
            // constant r builds them once. For example, r = -2 gives 1 at the centre and exp(-0.5)
            // = 0.607 one step away.
            if (rk != weights_of) {
                for (int dj = -SMOOTH_REACH; dj <= SMOOTH_REACH; dj++)
                    for (int di = -SMOOTH_REACH; di <= SMOOTH_REACH; di++)
                        weight[(dj + SMOOTH_REACH) * W + di + SMOOTH_REACH] = static_cast<float>(
                            std::exp(static_cast<double>(static_cast<float>(di * di + dj * dj) / rk)));
                weights_of = rk;
            }
            float sum = 0, wsum = 0;
            for (int dj = -SMOOTH_REACH; dj <= SMOOTH_REACH; dj++) {
                const int jj = j + dj;
                // Rows and columns beyond the grid are skipped, so points near an edge average
                // fewer neighbours rather than padding.
                if (jj < 0 || jj >= ny) continue;
                const float *row = A + static_cast<size_t>(jj) * static_cast<size_t>(nx);
                // w points at the centre of row dj, so w[di] with negative di reaches the weights
                // to the left.
                const float *w = &weight[(dj + SMOOTH_REACH) * W + SMOOTH_REACH];
                for (int di = -SMOOTH_REACH; di <= SMOOTH_REACH; di++) {
                    const int ii = i + di;
                    if (ii < 0 || ii >= nx || !present(row[ii])) continue;
                    sum += w[di] * row[ii];
                    wsum += w[di];
                }
            }
            // The centre is present with weight exp(0) = 1, so wsum is never 0. Very large weights
            // from a small positive r can still overflow, and that result is stored as -9999.
            O[k] = grd_result(static_cast<double>(sum) / wsum);
        }
    }
    return 1;
}

int copy(MathCall &c)
{
    if (!c.setup(1)) return 0;
    const MathArg a = c.arg(1);
    // Values that are not numbers become -9999; a constant argument fills the whole grid with
    // itself.
    c.each([&](size_t k) { return present(a[k]) ? a[k] : VYK_MISS_F; });
    return 1;
}

/// "lat", "lon", "projx", "projy": the output becomes a copy of the template grid t, whose
/// present values are then replaced by the coordinates of their points.
int coordinates(MathCall &c)
{
    if (!c.setup(1)) return 0;
    const GRD_report *t = c.rec(1);
    GRD_report *out = c.out();
    // The template must be a grid, and a distinct output may not share its values buffer.
    if (!t || (out != t && out->grid == t->grid)) return c.refuse();
    if (out != t) {
        float *own = out->grid;
        *out = *t;
        out->grid = own;
        std::memcpy(own, t->grid, grd_points(t) * sizeof(float));
    }
    // Values that are not numbers are missing in the result.
    const size_t n = grd_points(out);
    // Values that are not numbers are made missing before the locator runs, because it replaces
    // only present values.
    for (size_t k = 0; k < n; k++)
        if (!present(out->grid[k])) out->grid[k] = VYK_MISS_F;
    // The function's name ("lat", "lon", "projx" or "projy") is passed through as the operation.
    GRD_point_locate(out, c.func());
    return 1;
}

/// The arguments 1 to n of a reduction.
struct ArgList {
    std::array<MathArg, GRD_MATH_SLOTS> a;
    int n = 0;
    ArgList(const MathCall &c, int num) : n(num)
    {
        // Argument k is stored at index k - 1.
        for (int k = 1; k <= n; k++) a[static_cast<size_t>(k - 1)] = c.arg(k);
    }
};

template <bool Larger> int extreme(MathCall &c)
{
    const int n = c.count();
    // With no arguments there is nothing to compare, so the call is refused before any setup.
    if (n < 1) return c.refuse();
    if (!c.setup(n)) return 0;
    const ArgList args(c, n);
    c.each([&](size_t k) {
        // Starts missing and takes the first present value, then each larger (or smaller) one;
        // missing arguments are skipped. For example, max(3, -9999, 5) gives 5, and all missing
        // gives -9999.
        float held = VYK_MISS_F;
        for (int m = 0; m < args.n; m++) {
            const float v = args.a[static_cast<size_t>(m)][k];
            if (!present(v)) continue;
            if (VYK_is_miss(held) || (Larger ? v > held : v < held)) held = v;
        }
        return held;
    });
    return 1;
}

template <bool Mean> int total(MathCall &c)
{
    const int n = c.count();
    if (n < 1) return c.refuse();
    // The result takes the units of argument 1.
    const ArgUnits units(c, 1);
    if (!c.setup(n, units.text)) return 0;
    const ArgList args(c, n);
    c.each([&](size_t k) {
        float sum = 0;
        int used = 0;
        for (int m = 0; m < args.n; m++) {
            const float v = args.a[static_cast<size_t>(m)][k];
            if (!present(v)) continue;
            sum += v;
            used++;
        }
        // The sum leaves out missing arguments: sum(2, 4, -9999) gives 6.
        if (!Mean) return grd_result(sum);
        // The mean needs all n arguments present, so avg(2, 4, -9999) gives -9999. A sum equal to
        // -9999 is also treated as missing.
        return used == args.n && !VYK_is_miss(sum) ? grd_result(sum / static_cast<float>(args.n))
                                                   : VYK_MISS_F;
    });
    return 1;
}

int interp(MathCall &c)
{
    const ArgUnits units(c, 1);
    if (!c.setup(3, units.text)) return 0;
    const MathArg a = c.arg(1), f = c.arg(2), b = c.arg(3);
    c.each([&](size_t k) {
        if (!present(a[k]) || !present(f[k]) || !present(b[k])) return VYK_MISS_F;
        // Linear interpolation: f = 0 gives a and f = 1 gives b. For example, a = 10, b = 20 and f
        // = 0.25 give 12.5.
        return grd_result(a[k] + (b[k] - a[k]) * f[k]);
    });
    return 1;
}

// Pointwise operations: a missing argument gives -9999.
double op_add(float a, float b) { return a + b; }
double op_sub(float a, float b) { return a - b; }
double op_mul(float a, float b) { return a * b; }
// Division by zero gives an infinity, which the callers store as -9999.
double op_div(float a, float b) { return a / b; }
double op_mod(float a, float b) { return std::fmod(static_cast<double>(a), static_cast<double>(b)); }
double op_pow(float a, float b) { return std::pow(static_cast<double>(a), static_cast<double>(b)); }
// The angle is in degrees, with y first: atan2(1, 1) gives 45.
double op_atan2(float y, float x) { return std::atan2(static_cast<double>(y), static_cast<double>(x)) * VYK_RAD2DEG; }
double op_sqrt(float a) { return std::sqrt(static_cast<double>(a)); }
double op_exp(float a) { return std::exp(static_cast<double>(a)); }
// A value of zero or below gives NaN, which is stored as -9999.
double op_log(float a) { return a > 0 ? std::log(static_cast<double>(a)) : NAN; }
double op_log10(float a) { return a > 0 ? std::log10(static_cast<double>(a)) : NAN; }
double op_abs(float a) { return std::fabs(a); }
// sin, cos and tan take degrees; asin, acos and atan return degrees.
double op_sin(float a) { return std::sin(a * VYK_DEG2RAD); }
double op_cos(float a) { return std::cos(a * VYK_DEG2RAD); }
double op_tan(float a) { return std::tan(a * VYK_DEG2RAD); }
double op_asin(float a) { return std::asin(static_cast<double>(a)) * VYK_RAD2DEG; }
double op_acos(float a) { return std::acos(static_cast<double>(a)) * VYK_RAD2DEG; }
double op_atan(float a) { return std::atan(static_cast<double>(a)) * VYK_RAD2DEG; }

template <double (*F)(float)> int unary(MathCall &c)
{
    if (!c.setup(1)) return 0;
    const MathArg a = c.arg(1);
    c.each([&](size_t k) { return present(a[k]) ? grd_result(F(a[k])) : VYK_MISS_F; });
    return 1;
}

/// UnitsOfA: the result takes the first argument's units when that is a grid.
template <double (*F)(float, float), bool UnitsOfA = false> int binary(MathCall &c)
{
    const ArgUnits units(c, 1);
    if (!c.setup(2, UnitsOfA ? units.text : nullptr)) return 0;
    const MathArg a = c.arg(1), b = c.arg(2);
    c.each([&](size_t k) {
        return present(a[k]) && present(b[k]) ? grd_result(F(a[k], b[k])) : VYK_MISS_F;
    });
    return 1;
}

// Names are matched exactly. "thick" is subtraction that keeps the first argument's units.
constexpr MathFunc GENERAL[] = {
    {"smooth", smooth},
    {"copy", copy},
    {"lat", coordinates},
    {"lon", coordinates},
    {"projx", coordinates},
    {"projy", coordinates},
    {"max", extreme<true>},
    {"min", extreme<false>},
    {"add", binary<op_add>},
    {"sum", total<false>},
    {"avg", total<true>},
    {"interp", interp},
    {"sub", binary<op_sub, true>},
    {"thick", binary<op_sub, true>},
    {"mul", binary<op_mul>},
    {"mod", binary<op_mod>},
    {"sqrt", unary<op_sqrt>},
    {"pow", binary<op_pow>},
    {"exp", unary<op_exp>},
    {"log", unary<op_log>},
    {"log10", unary<op_log10>},
    {"abs", unary<op_abs>},
    {"div", binary<op_div>},
    {"sin", unary<op_sin>},
    {"cos", unary<op_cos>},
    {"tan", unary<op_tan>},
    {"asin", unary<op_asin>},
    {"acos", unary<op_acos>},
    {"atan", unary<op_atan>},
    {"atan2", binary<op_atan2>},
};

}  // namespace

std::span<const MathFunc> grd_general_funcs() { return GENERAL; }

// ---------------------------------------------------------------------------------------------
// The evaluator
// ---------------------------------------------------------------------------------------------

namespace {

/// The function of a name, or NULL.
const MathFunc *find_func(std::string_view name)
{
    // Tables are searched general, wind, thermodynamic, so the first table holding a name wins.
    for (auto table : {grd_general_funcs(), grd_wind_funcs(), grd_therm_funcs()})
        for (const MathFunc &f : table)
            if (f.name == name) return &f;
    return nullptr;
}

}  // namespace

std::string_view grd_split_func(const char *str, char (&func)[GRD_FUNC_NAME_MAX + 1],
                                char (&type)[GRD_FUNC_NAME_MAX + 1])
{
    func[0] = type[0] = '\0';
    if (!str) return {};
    // The name ends at the first dash. Everything after it, up to whitespace, is the type: "avg-T"
    // gives func "avg" and type "T".
    const char *dash = std::strchr(str, '-');
    const std::string_view name(str, dash ? static_cast<size_t>(dash - str) : std::strlen(str));
    // A name too long for func leaves func empty, so GRD_math reports it as unavailable. The
    // returned view still spans the whole name for the message.
    if (name.size() <= GRD_FUNC_NAME_MAX) strfcpy(func, name.data(), name.size());
    if (dash) strfcpy(type, dash + 1, std::strcspn(dash + 1, " \t\r\n"));
    return name;
}

int GRD_math(const char *str, GRD_report **grids, const float *values)
{
    if (!str) str = "";
    char func[GRD_FUNC_NAME_MAX + 1] = "";
    char type[GRD_FUNC_NAME_MAX + 1] = "";
    const std::string_view name = grd_split_func(str, func, type);

    // Plot functions succeed here without evaluating anything.
    if (func[0] && GRD_is_plot_func(func)) return 1;
    const MathFunc *f = func[0] ? find_func(func) : nullptr;
    if (!f) {
        // At most 64 characters of the name are printed.
        MESS_print(M_WARN_C, "GRD_math: Math function not available: %.*s\n",
                   static_cast<int>(std::min<size_t>(name.size(), NAME_SHOWN)), name.data());
        return 0;
    }
    // The name is checked first, so an unknown function is reported even when grids is NULL.
    if (!grids) {
        MESS_print(M_WARN_C, "GRD_math: Invalid grids\n");
        return 0;
    }
    MathCall c(func, type, grids, values);
    // Each function runs its own setup through the call, and returns 1 on success or 0 after a
    // warning.
    return f->run(c);
}
