// GRIB edition 1 local definitions: what the local part of a product definition section (octets
// 41 on) says of ensemble members and ensemble products, read by whoever defined it.
//
// The local part is ECMWF's when ECMWF made the product or is named its sub-centre (ECMWF's
// definitions, numbered in octet 41: the member's number and the ensemble's size at octets each
// definition places them, the product's kind in octet 43); JMA's first definition is laid out as
// ECMWF's; NCEP's (and CPTEC's, which takes NCEP's) is the ensemble extension (application 1 in
// octet 41, kind, number and product in octets 42 to 45), as is any extension of NCEP's
// ensemble sub-centre.  Every definition of ECMWF's that keeps the member's number and the
// ensemble's size where its first one does (octets 50 and 51) is read as that one: a product
// numbered 0 of an ensemble of 0 belongs to none.  A definition of ECMWF's that numbers the
// products of an ensemble in a layout this decoder does not read (clusters, tubes, quantiles,
// numbers of two octets) is what tells them apart: its products that a number or a count
// names are named as unread members and get no variable number, so that none is read as
// another; a product such a definition numbers 0 of none (of a count of 0, or, where it states
// no count, an analysis or forecast of a stream whose analyses or forecasts are no ensemble) is
// no member.  Any other local part (another centre's, a definition that numbers no members, a
// product such a definition numbers as none) is passed over: the product is the parameter it
// names.
#include "grib_internal.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr int ECMWF = 98, NCEP = 7, CPTEC = 46, JMA = 34;
constexpr int NCEP_ENSEMBLE_SUBCENTRE = 2;
constexpr int NCEP_ENSEMBLE_APPLICATION = 1;  // octet 41 of NCEP's extension
constexpr int LOCAL_FIRST = 41;               // the local part's first octet
constexpr int LOCAL_NUMBER = 41;              // the local definition number (ECMWF, JMA)
constexpr int MARS_TYPE = 43;                 // the product's kind (ECMWF's MARS types)
constexpr int MARS_STREAM = 44;               // the product's stream, two octets
// MARS types of a single analysis or forecast.
constexpr int TYPE_ANALYSIS = 2, TYPE_FORECAST = 9;
// MARS types of ensemble products: the mean and the standard deviation of the members.
constexpr int TYPE_ENSEMBLE_MEAN = 17, TYPE_ENSEMBLE_STD_DEV = 18;
// Ensemble codes of GRIB_set_var: a member of kind 1 ("Ens[N]"), the mean, the spread.
constexpr int MEMBER_KIND = 1, PROD_MEMBER = 1, PROD_MEAN = 2, PROD_SPREAD = 11;
constexpr long MEMBER_MAX = 65535;  // the largest member number of two octets

/// A local definition laid out as ECMWF's: where its member's number and its ensemble's size
/// (or the count of what it numbers) stand (octet and octets; 0 octets: the definition states
/// no size).
struct MemberLayout {
    int owner, definition;
    int number_at, number_octets;
    int size_at, size_octets;
};
/// The member's number in octet 50 and the ensemble's size in octet 51, as definition 1 keeps
/// them (eccodes' files local.98.N.def of libeccodes-data place them so).  A layout of no size
/// (0 octets) states none.
constexpr MemberLayout ECMWF_AT_50(int definition) { return {ECMWF, definition, 50, 1, 51, 1}; }
constexpr MemberLayout MEMBER_LAYOUTS[] = {
    ECMWF_AT_50(1),             // MARS labelling or ensemble forecast data
    {ECMWF, 12, 50, 2, 63, 2},  // seasonal forecast monthly means of lagged systems
    ECMWF_AT_50(13),            // wave 2D spectra direction and frequency
    ECMWF_AT_50(14),            // brightness temperature
    {ECMWF, 15, 50, 2, 56, 2},  // seasonal forecast data
    {ECMWF, 16, 50, 2, 63, 2},  // seasonal forecast monthly mean data
    ECMWF_AT_50(17),            // surface temperature or sea-ice data
    ECMWF_AT_50(18),            // multianalysis ensemble data
    ECMWF_AT_50(26),            // MARS labelling or ensemble forecast data, with hindcasts
    ECMWF_AT_50(27),            // forecasting systems with variable resolution
    ECMWF_AT_50(28),            // COSMO local area ensemble
    ECMWF_AT_50(30),            // forecasting systems with variable resolution
    ECMWF_AT_50(31),            // EUROSIP products
    ECMWF_AT_50(36),            // MARS labelling for the long-window 4D-Var system
    ECMWF_AT_50(37),            // brightness temperature of the long-window 4D-Var system
    ECMWF_AT_50(40),            // MARS labelling with domain and model (limited areas)
    ECMWF_AT_50(49),            // model errors
    ECMWF_AT_50(50),            // member state data
    ECMWF_AT_50(218),           // multianalysis ensemble data of one centre
    ECMWF_AT_50(244),           // experiments
    ECMWF_AT_50(245),           // members' information
    {JMA, 1, 50, 1, 51, 1},     // MARS labelling or ensemble forecast data
};

/// ECMWF's local definitions that number the products of an ensemble (a member's perturbation
/// number of two octets, a cluster's or tube's of the members, a quantile of them) otherwise
/// than MEMBER_LAYOUTS reads: where the number (and the count, where the definition states
/// one) stand.  Their products cannot be told apart here.
constexpr MemberLayout UNREAD_MEMBER_DEFINITIONS[] = {
    {ECMWF, 2, 50, 1, 51, 1},   // cluster means and standard deviations
    // ocean model data: a number of one octet and a pad, or of two octets in the seasonal
    // stream (both 0 for number 0), and no count
    {ECMWF, 4, 50, 2, 0, 0},
    {ECMWF, 10, 50, 1, 51, 1},  // ensemble tubes
    {ECMWF, 19, 50, 1, 51, 1},  // extreme forecast index: the number of a quantile
    {ECMWF, 23, 50, 2, 81, 2},  // coupled atmospheric, wave and ocean means
    {ECMWF, 29, 50, 1, 51, 1},  // clusters of the long-range ensemble
    {ECMWF, 32, 50, 1, 51, 1},  // cluster representatives
};

/// ECMWF's streams whose analyses, or forecasts, are ensembles: their members are numbered
/// from 0 (eccodes gives such a product of definition 4 the MARS key of a member's number, its
/// number 0 too); an analysis or forecast of any other stream numbered 0 is a single one.
struct MemberStream {
    int stream;
    bool analyses, forecasts;
};
constexpr MemberStream MEMBER_STREAMS[] = {
    {1030, true, true},    // enda, ensemble data assimilation
    {1046, true, false},   // ocea, ocean (its reanalyses are ensembles)
    {1058, false, true},   // efse, European flood awareness system
    {1062, false, true},   // wfse, global flood awareness system
    {1064, false, true},   // efsr, European flood awareness system
    {1066, false, true},   // wfsr, global flood awareness system
    {1082, false, true},   // wasf, wave seasonal forecast
    {1088, true, true},    // ewda, ensemble wave data assimilation
    {1090, true, true},    // seas, seasonal forecast
    {1093, false, true},   // mofc, monthly forecast
    {1095, false, true},   // wamf, wave monthly forecast
    {1200, false, true},   // mnfc, real time
    {1201, false, true},   // mnfh, hindcasts
    {1203, false, true},   // mnfw, wave real time
    {1204, false, true},   // mfhw, monthly forecast hindcasts, wave
    {1220, false, true},   // mmsf, multi-model seasonal forecast
    {1230, false, true},   // mmaf, multi-model multi-annual forecast
    {1242, true, true},    // edmm, ensemble data assimilation monthly means
    {1243, true, true},    // edmo, the same, monthly means of daily means
    {1244, true, true},    // ewmo, ensemble wave data assimilation monthly means of daily means
    {1245, true, true},    // ewmm, the same, monthly means
    {1246, true, false},   // espd, ensemble supplementary data
    {1249, true, true},    // elda, ensemble long-window data assimilation
    {1250, true, true},    // ewla, ensemble wave long-window data assimilation
};

/// true for a single analysis or forecast: of such a kind (MARS type), of a stream that does
/// not number them as members.
bool single_product(const unsigned char *pds, long len)
{
    if (len < MARS_STREAM + 1) return false;
    const int type = pds[MARS_TYPE];
    if (type != TYPE_ANALYSIS && type != TYPE_FORECAST) return false;
    const int stream = int(grib_uint(pds + MARS_STREAM, 2));
    for (const MemberStream &m : MEMBER_STREAMS)
        if (m.stream == stream) return type == TYPE_ANALYSIS ? !m.analyses : !m.forecasts;
    return true;
}

const MemberLayout *layout_of(const MemberLayout *first, const MemberLayout *end, int owner,
                              int definition)
{
    for (const MemberLayout *m = first; m != end; m++)
        if (m->owner == owner && m->definition == definition) return m;
    return nullptr;
}

/// Centres whose local part is NCEP's ensemble extension.
bool ncep_extension(int owner, int subcentre, const unsigned char *pds)
{
    if (owner == NCEP && subcentre == NCEP_ENSEMBLE_SUBCENTRE) return true;
    return (owner == NCEP || owner == CPTEC) && pds[LOCAL_FIRST] == NCEP_ENSEMBLE_APPLICATION;
}

long number_at(const unsigned char *pds, int at, int octets, long len)
{
    if (at + octets - 1 > len) return 0;
    return long(grib_uint(pds + at, octets));
}

/// false for a product the layout numbers 0 of an ensemble (or a count) of 0: it belongs to
/// none.  Where the layout states no size, a product numbered 0 belongs to none when it is a
/// single analysis or forecast.
bool numbered(const MemberLayout &m, const unsigned char *pds, long len)
{
    if (number_at(pds, m.number_at, m.number_octets, len) != 0) return true;
    if (m.size_octets == 0) return !single_product(pds, len);
    return number_at(pds, m.size_at, m.size_octets, len) != 0;
}

void member_of(GRIB_ensemble &en, const MemberLayout &m, const unsigned char *pds, long len)
{
    const long number = number_at(pds, m.number_at, m.number_octets, len);
    const int type = len >= MARS_TYPE ? pds[MARS_TYPE] : 0;
    if (type == TYPE_ENSEMBLE_MEAN || type == TYPE_ENSEMBLE_STD_DEV) {
        en.ens = 1;
        en.ens_type = 5;
        en.ens_id = 0;
        en.ens_prod = type == TYPE_ENSEMBLE_MEAN ? PROD_MEAN : PROD_SPREAD;
        return;
    }
    // A product of no ensemble (a deterministic forecast or analysis) is number 0 of none.
    if (!numbered(m, pds, len)) return;
    en.ens = 1;
    en.ens_type = MEMBER_KIND;
    en.ens_id = int(std::min(number, MEMBER_MAX));
    en.ens_prod = PROD_MEMBER;
}

/// true when the local part holds anything (encoders pad the section with zeros).
bool holds_anything(const unsigned char *pds, long len)
{
    for (long m = LOCAL_FIRST; m <= len; m++)
        if (pds[m]) return true;
    return false;
}

}  // namespace

void grib1_local_ensemble(GRIB_product &p, const unsigned char *pds, long len, int centre,
                          int subcentre)
{
    GRIB_ensemble &en = p.en;
    if (len < LOCAL_FIRST) return;
    const int owner = grib1_local_owner(centre, subcentre);
    if (ncep_extension(owner, subcentre, pds)) {
        en.ens = 1;
        en.ens_type = pds[42];
        en.ens_id = pds[43];
        en.ens_prod = pds[44];
        en.ens_smooth = pds[45];
        MESS_print(M_DEBUG_D, "Ens: %d %d %d %d\n", en.ens_type, en.ens_id, en.ens_prod,
                   en.ens_smooth);
        return;
    }
    if (!holds_anything(pds, len)) return;
    const int definition = pds[LOCAL_NUMBER];
    if (const MemberLayout *m = layout_of(std::begin(MEMBER_LAYOUTS), std::end(MEMBER_LAYOUTS),
                                          owner, definition)) {
        member_of(en, *m, pds, len);
        return;
    }
    // Any other local part says nothing this decoder reads of the product: it is the parameter
    // it names.
    const MemberLayout *unread = layout_of(std::begin(UNREAD_MEMBER_DEFINITIONS),
                                           std::end(UNREAD_MEMBER_DEFINITIONS), owner, definition);
    if (!unread || !numbered(*unread, pds, len)) return;
    // Words short enough that the product's level and parameter follow them whole in its name.
    char words[64];
    std::snprintf(words, sizeof words, "Unread member (def. %d of centre %d)", definition, owner);
    grib_name_kind(p, words);
}
