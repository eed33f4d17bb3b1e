// GRIB product names, for both editions: the name (info) of a product from its time, level,
// variable and ensemble codes, and the variable numbers of ensemble members, means, spreads and
// probabilities.  What names a product beyond its codes is the product record of the read that
// decodes it (GRIB_product), handed to every function here.
#include "grib_internal.h"
#include "grib1.h"
#include "vykvar.h"

#include <cstdio>
#include <string>

namespace {

/// true when the product's parameter is named by its own name rather than its number.
bool own_named(const GRIB_product &p, int var)
{
    return !p.own_name.empty() && (var == VYK_MISS || !VAR_is_named(var));
}

std::string var_name(const GRIB_product &p, int var, const char *units)
{
    if (own_named(p, var))
        return p.own_name +
               (units && *units ? std::string(" (") + units + ")" : std::string());
    char s[VAR_LABEL_LEN];
    VAR_str(s, var, units);
    return s;
}

std::string fmt(const char *format, double a, double b = 0)
{
    char s[64];
    std::snprintf(s, sizeof s, format, a, b);
    return s;
}

int clamp_int(long long v)
{
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL) return -2147483647;
    return int(v);
}

/// Ensemble and probability codes keep the parameter's number in three digits: a parameter
/// numbered beyond them (as edition 2 numbers the parameters its table lacks) would be read back
/// as another.
constexpr int CODED_VAR_MAX = 999;

bool fits_code(int var) { return var >= 0 && var <= CODED_VAR_MAX; }

/// Members of each kind the member codes tell apart: the member number's thousands stop below
/// the next kind's 20000.
constexpr int CODED_MEMBERS = 20;

/// The variable number of an ensemble product of parameter var (name: the product's name):
/// var + add, or -9999 (a warning that names it, and which no selector matches) when the code
/// would name another parameter.
int ensemble_code(int var, long long add, const std::string &name)
{
    if (fits_code(var)) return clamp_int(var + add);
    if (var == VYK_MISS) return VYK_MISS;  // named when its number was refused
    grib_warn("GRIB_set_var: %s (variable %d) has no variable number: its ensemble code would "
              "name another variable", name.c_str(), var);
    return VYK_MISS;
}

/// The name and code of a probability product.  A code beyond the int range (a huge limit) or
/// one that would name another parameter (a parameter numbered beyond three digits) cannot be
/// given: such a product gets no variable number (-9999, which no selector matches), with a
/// warning that names it, rather than a code it would share with others.
std::string probability(const GRIB_product &p, GRD_report *grd)
{
    const GRIB_ensemble &en = p.en;
    std::string s = en.ens_prob_type > 3       ? "Prob (%) "
                    : grd->var == GRIB_VAR_PROB     ? "Ens prob (%) "
                                               : "Ens norm prob (%) ";
    long long q = 10000000LL * grd->var + 10000LL * en.ens_prob_var + 1000LL * en.ens_prob_type;
    s += var_name(p, en.ens_prob_var, "");
    float first = en.ens_prob_low;
    bool named = true;
    switch (en.ens_prob_type) {
    case 1:
    case 4: s += fmt(" below %.2f", en.ens_prob_low); break;
    case 2:
    case 5:
        s += fmt(" above %.2f", en.ens_prob_up);
        first = en.ens_prob_up;
        break;
    case 3:
    case 6: s += fmt(" in %.2f-%.2f", en.ens_prob_low, en.ens_prob_up); break;
    case 7: s += fmt(" above %.2f", en.ens_prob_low); break;
    case 8:
        s += fmt(" below %.2f", en.ens_prob_up);
        first = en.ens_prob_up;
        break;
    default:
        named = false;
        if (!p.kind_words.empty()) s += " (" + p.kind_words + ")";
        break;
    }
    if (named) {
        const int t = float2int(first);
        q += t >= 0 ? t : 5000 - t;
    }
    if (grd->units[0]) s += std::string(" ") + grd->units;
    strfcpy(grd->units, "%");
    if (en.ens_prob_var == VYK_MISS) {
        grd->var = VYK_MISS;  // named when its number was refused
        return s;
    }
    if (!named) {
        // Without a relation and a limit every such probability of the variable would share
        // one code.
        grib_warn("GRIB_set_var: %s (probability of variable %d) has no variable number: its "
                  "kind %d is none the probability codes name",
                  s.c_str(), en.ens_prob_var, en.ens_prob_type);
        grd->var = VYK_MISS;
        return s;
    }
    if (q > 2147483647LL || q < 0 || !fits_code(en.ens_prob_var)) {
        grib_warn("GRIB_set_var: %s (probability of variable %d) has no variable number: its "
                  "code would lie beyond the codes a product can have or name another variable",
                  s.c_str(), en.ens_prob_var);
        grd->var = VYK_MISS;
        return s;
    }
    grd->var = int(q);
    return s;
}

/// The words that name an ensemble member ("Ens[+3] "), mean or spread, or none for any other
/// product (a member of a kind the codes do not name included).
std::string ensemble_words(const GRIB_ensemble &en)
{
    if (en.ens != 1) return "";
    if (en.ens_prod == 1) {
        static const char *const member[] = {"", "Ens[%d] ", "Ens[-%d] ", "Ens[+%d] ",
                                             "Ens[c%d] ", "Ens[w%d] "};
        if (en.ens_type < 1 || en.ens_type > 5) return "";
        char m[32];
        std::snprintf(m, sizeof m, member[en.ens_type], en.ens_id);
        return m;
    }
    if (en.ens_prod == 2) return "Ens mean ";
    if (en.ens_prod == 11 || en.ens_prod == 12) return "Ens std dev ";
    return "";
}

}  // namespace

int grib_own_number(GRIB_product *p, int code, const std::string &what,
                    const std::string &name)
{
    if (code == VYK_MISS || !VAR_is_named(code)) return code;
    grib_warn("GRIB: %s has no variable number: its code %d is the number of another variable",
              what.c_str(), code);
    if (p) p->own_name = name;
    return VYK_MISS;
}

void grib_name_param(GRIB_product &p, const std::string &name) { p.own_name = name; }

void grib_name_kind(GRIB_product &p, const std::string &words)
{
    std::string &kind = p.kind_words;
    kind = kind.empty() ? words : kind + " " + words;
}

int grib_label_ltype(int ltype)
{
    if (VAR_level_named(ltype)) return ltype;
    grib_warn("GRIB: level type %d has no words in the labels: the product's name gives no level",
              ltype);
    return VYK_MISS;
}

void grib_set_name(GRIB_product &p, GRD_report *grd)
{
    const GRIB_ensemble &en = p.en;
    std::string s;
    const int label_ltype = grib_label_ltype(grd->ltype);
    auto level_words = [&] {
        char w[VAR_LABEL_LEN];
        VAR_make_datalevel(grd->time, label_ltype, grd->level, w);
        s = w;
        if (!s.empty()) s += ' ';
    };
    const bool prob = grd->var == GRIB_VAR_PROB || grd->var == GRIB_VAR_NORM_PROB;
    if (!p.kind_words.empty() && !(en.ens == 1 && prob)) {
        level_words();
        s += ensemble_words(en) + p.kind_words + " " + var_name(p, grd->var, grd->units);
        if (grd->var != VYK_MISS)
            grib_warn("GRIB_set_var: %s has no variable number: the variable codes have none "
                      "for its kind", s.c_str());
        grd->var = VYK_MISS;
    } else if (en.ens == 1 && en.ens_prod == 1) {
        level_words();
        s += ensemble_words(en) + var_name(p, grd->var, grd->units);
        if (en.ens_id < 0 || en.ens_id >= CODED_MEMBERS) {
            // Member 25 would be coded as member 5 of the next kind.
            if (grd->var != VYK_MISS)
                grib_warn("GRIB_set_var: %s (member %d of variable %d) has no variable number: "
                          "the member codes tell apart members 0 to %d only",
                          s.c_str(), en.ens_id, grd->var, CODED_MEMBERS - 1);
            grd->var = VYK_MISS;
        } else {
            grd->var = ensemble_code(grd->var,
                                     19280000LL + en.ens_type * 20000LL + en.ens_id * 1000LL, s);
        }
    } else if (en.ens == 1 && en.ens_prod == 2) {
        level_words();
        s += ensemble_words(en) + var_name(p, grd->var, grd->units);
        grd->var = ensemble_code(grd->var, 19000000LL, s);
    } else if (en.ens == 1 && (en.ens_prod == 11 || en.ens_prod == 12)) {
        level_words();
        s += ensemble_words(en) + var_name(p, grd->var, grd->units);
        grd->var = ensemble_code(grd->var, 19001000LL, s);
    } else if (en.ens == 1 && prob) {
        level_words();
        s += probability(p, grd);
    } else if (own_named(p, grd->var)) {
        level_words();
        s += var_name(p, grd->var, grd->units);
    } else {
        char w[VAR_LABEL_LEN];
        VAR_make_datatype(grd->time, label_ltype, grd->level, grd->var, grd->units, w);
        s = w;
    }
    // A time or a level the codes cannot hold is named as the product states it.
    if (!p.level_named.empty()) s = p.level_named + " " + s;
    if (!p.time_named.empty()) s = p.time_named + " " + s;
    strfcpy(grd->info, s.c_str());
    p.own_name.clear();
    p.kind_words.clear();
}
