// cont_merge.cpp: the filled bands of a drawing as traced regions.
//
// Cell contouring makes one small polygon per band and cell.  Here the pieces of one band are
// gathered as directed edges, every piece turned counter-clockwise; an edge two neighbouring
// pieces share appears once in each direction and cancels, so what is left is the outline of
// the band's region: outer rings counter-clockwise, holes clockwise.  Whole cells of one band
// whose neighbour across a side is a whole cell of the same band give no edge on that side at
// all, so a large even area costs only its outline.  The two edges of a pair mostly come from
// neighbouring cells of one row or of two rows in turn: they cancel as they meet, in a small
// table of the open edges of the last two rows, and only the edges left open go to the band.
// Each hole is joined to the ring just above it by a bridge drawn up from its top point
// through the band (there and back), so that every outer ring with its holes is one fill area
// that any fill rule draws the same.  The edge above a hole is found through a grid of cells
// over the band's extent sized by its points and its shape, so the search stays short for a
// narrow strip as for a square.
#include "cont_internal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace {

using Edge = ContEdge;

bool same(const Gpt &p, const Gpt &q) { return p.x == q.x && p.y == q.y; }
bool before(const Gpt &p, const Gpt &q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

double signed_area(int n, const Gpt *p)
{
    double a = 0;
    for (int i = 0; i + 1 < n; i++)
        a += static_cast<double>(p[i].x) * p[i + 1].y - static_cast<double>(p[i + 1].x) * p[i].y;
    a += static_cast<double>(p[n - 1].x) * p[0].y - static_cast<double>(p[0].x) * p[n - 1].y;
    return a / 2;
}

bool finite_points(int n, const Gpt *p)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
    return true;
}

constexpr size_t PROBES = 64;  // most places the search of a hash table looks at

/// The bits of a point's two numbers.
std::uint64_t bits(const Gpt &p)
{
    return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(p.x)) << 32 |
           std::bit_cast<std::uint32_t>(p.y);
}

/// The hash of the edge from lo to hi of band k; its high bits choose the place in the table
/// of open edges.
std::uint64_t edge_hash(int k, const Gpt &lo, const Gpt &hi)
{
    return bits(lo) * 0x9e3779b97f4a7c15u ^ bits(hi) * 0xc2b2ae3d27d4eb4fu ^
           static_cast<std::uint64_t>(static_cast<unsigned>(k)) * 0x165667b19e3779f9u;
}

/// Edges left when every pair of opposite edges has cancelled.
void cancel(std::vector<Edge> &edges)
{
    struct Key {
        Gpt lo, hi;
        int dir;
    };
    std::vector<Key> keys;
    keys.reserve(edges.size());
    for (const Edge &e : edges) {
        if (before(e.a, e.b)) keys.push_back({e.a, e.b, 1});
        else keys.push_back({e.b, e.a, -1});
    }
    std::sort(keys.begin(), keys.end(), [](const Key &u, const Key &v) {
        if (!same(u.lo, v.lo)) return before(u.lo, v.lo);
        return before(u.hi, v.hi);
    });
    edges.clear();
    for (size_t i = 0; i < keys.size();) {
        size_t j = i;
        int net = 0;
        while (j < keys.size() && same(keys[j].lo, keys[i].lo) && same(keys[j].hi, keys[i].hi))
            net += keys[j++].dir;
        for (; net > 0; net--) edges.push_back({keys[i].lo, keys[i].hi});
        for (; net < 0; net++) edges.push_back({keys[i].hi, keys[i].lo});
        i = j;
    }
}

/// Drops the points lying on the straight line between their neighbours.
void straighten(std::vector<Gpt> &ring)
{
    if (ring.size() < 4) return;
    std::vector<Gpt> out;
    out.reserve(ring.size());
    const size_t n = ring.size();
    for (size_t i = 0; i < n; i++) {
        const Gpt &p = out.empty() ? ring[n - 1] : out.back();
        const Gpt &q = ring[i], &r = ring[(i + 1) % n];
        const double cross = (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.y) - q.y) -
                             (static_cast<double>(q.y) - p.y) * (static_cast<double>(r.x) - q.x);
        if (cross != 0) out.push_back(q);
    }
    if (out.size() >= 3) ring.swap(out);
}

/// The closed rings of balanced edges (each point left as often as entered).
std::vector<std::vector<Gpt>> link(std::vector<Edge> &edges)
{
    std::sort(edges.begin(), edges.end(), [](const Edge &u, const Edge &v) { return before(u.a, v.a); });
    std::vector<char> used(edges.size(), 0);
    std::vector<std::vector<Gpt>> rings;
    for (size_t s = 0; s < edges.size(); s++) {
        if (used[s]) continue;
        std::vector<Gpt> ring;
        size_t e = s;
        for (;;) {
            used[e] = 1;
            ring.push_back(edges[e].a);
            const Gpt at = edges[e].b;
            if (same(at, edges[s].a)) break;
            auto it = std::lower_bound(edges.begin(), edges.end(), at,
                                       [](const Edge &u, const Gpt &p) { return before(u.a, p); });
            size_t k = static_cast<size_t>(it - edges.begin());
            while (k < edges.size() && same(edges[k].a, at) && used[k]) k++;
            if (k >= edges.size() || !same(edges[k].a, at)) break;  // unbalanced: left open
            e = k;
        }
        straighten(ring);
        if (ring.size() >= 3) rings.push_back(std::move(ring));
    }
    return rings;
}

/// The order of before() as a number: the bits of x, then of y, each turned so that
/// numbers of float order compare so as unsigned ones (finite numbers other than -0).
std::uint64_t order_key(const Gpt &p)
{
    const auto turn = [](float f) {
        const std::uint32_t u = std::bit_cast<std::uint32_t>(f);
        return u & 0x80000000u ? ~u : u | 0x80000000u;
    };
    return static_cast<std::uint64_t>(turn(p.x)) << 32 | turn(p.y);
}

bool negative_zero(const Gpt &p)
{
    return std::bit_cast<std::uint32_t>(p.x) == 0x80000000u ||
           std::bit_cast<std::uint32_t>(p.y) == 0x80000000u;
}

/// The rings of a band's edges without sorting them, in the common case where every point is
/// left by one edge and entered by one: the edges then form closed paths, and a pair of
/// opposite edges is a path of its own.  The rings are those that link() makes of the edges
/// that cancel() leaves, in its order: every path but the pairs, from its first point (in
/// before() order) round, the paths in the order of their first points.  trace() makes
/// nothing and returns false when a point is left or entered twice or never, a number is -0
/// (equal to 0, but of other bits), or the table of points is crowded where a point would
/// go: cancel() and link() then do the work.  *left: some edge is not cancelled.
class Tracer {
public:
    bool trace(const std::vector<Edge> &edges, std::vector<std::vector<Gpt>> &rings, bool *left)
    {
        const size_t n = edges.size();
        if (n >= 0x7fffffffu) return false;
        for (const Edge &e : edges)
            if (negative_zero(e.a) || negative_zero(e.b)) return false;
        int size_bits = 4;
        while ((size_t{1} << size_bits) < 2 * n) size_bits++;
        shift_ = 64 - size_bits;
        slots_.assign(size_t{1} << size_bits, 0);
        for (size_t i = 0; i < n; i++)
            if (!place(edges, i)) return false;
        next_.resize(n);
        seen_.assign(n, 0);
        for (size_t i = 0; i < n; i++) {
            const unsigned j = find(edges, edges[i].b);
            if (!j || seen_[j - 1]) return false;
            seen_[j - 1] = 1;
            next_[i] = j - 1;
        }
        seen_.assign(n, 0);
        starts_.clear();
        *left = false;
        for (size_t i = 0; i < n; i++) {
            if (seen_[i]) continue;
            size_t first = i, len = 0;
            std::uint64_t key = order_key(edges[i].a);
            for (size_t e = i; !seen_[e]; e = next_[e], len++) {
                seen_[e] = 1;
                const std::uint64_t k = order_key(edges[e].a);
                if (k < key) {
                    key = k;
                    first = e;
                }
            }
            if (len != 2) *left = true;
            starts_.push_back(Start{key, first});
        }
        std::sort(starts_.begin(), starts_.end(),
                  [](const Start &u, const Start &v) { return u.key < v.key; });
        for (const Start &s : starts_) {
            std::vector<Gpt> ring;
            size_t e = s.at;
            do {
                ring.push_back(edges[e].a);
                e = next_[e];
            } while (e != s.at);
            straighten(ring);
            if (ring.size() >= 3) rings.push_back(std::move(ring));
        }
        return true;
    }

private:
    struct Start {
        std::uint64_t key;  // the path's first point
        size_t at;          // its edge
    };
    std::vector<unsigned> slots_;  // edges by first point: index + 1, 0 free
    int shift_ = 64;
    std::vector<size_t> next_;     // the edge that leaves the point an edge enters
    std::vector<char> seen_;
    std::vector<Start> starts_;

    size_t slot(const Gpt &p) const { return static_cast<size_t>((bits(p) * 0x9e3779b97f4a7c15u) >> shift_); }

    /// Enters edge i by its first point; false when another edge leaves that point.
    bool place(const std::vector<Edge> &edges, size_t i)
    {
        const size_t mask = slots_.size() - 1;
        const std::uint64_t key = bits(edges[i].a);
        size_t s = slot(edges[i].a);
        for (size_t n = 0; slots_[s]; n++, s = (s + 1) & mask)
            if (n + 1 >= PROBES || bits(edges[slots_[s] - 1].a) == key) return false;
        slots_[s] = static_cast<unsigned>(i + 1);
        return true;
    }

    /// The edge (index + 1) that leaves p; 0 none.
    unsigned find(const std::vector<Edge> &edges, const Gpt &p) const
    {
        const size_t mask = slots_.size() - 1;
        const std::uint64_t key = bits(p);
        size_t s = slot(p);
        for (size_t n = 0; n < PROBES && slots_[s]; n++, s = (s + 1) & mask)
            if (bits(edges[slots_[s] - 1].a) == key) return slots_[s];
        return 0;
    }
};

/// Where the upright line at x meets the edge from a to b (whose ends lie on either side of
/// it): the fraction of the way along the edge.  It rises or falls steadily with x.
double along(const Gpt &a, const Gpt &b, double x)
{
    return (x - a.x) / (static_cast<double>(b.x) - a.x);
}

/// The height of the edge from a to b at fraction f of the way along it; steady in f.
double height(const Gpt &a, const Gpt &b, double f)
{
    return a.y + f * (static_cast<double>(b.y) - a.y);
}

/// The edges of rings by cell of a grid laid over their extent: about one cell for every
/// eight points, the cells about as wide as high, so that an edge lies in few cells whatever
/// the shape (a narrow strip, a square, one long ring).  A column's cell of row r holds every
/// edge that can meet an upright line through the column at a height within row r; an upright
/// edge meets no such line and is left out.
class EdgeIndex {
public:
    struct Ref {
        size_t ring, at;  // the edge from point `at` of the ring to the next
    };

    void build(const std::vector<std::vector<Gpt>> &rings)
    {
        double lx = INFINITY, hx = -INFINITY, ly = INFINITY, hy = -INFINITY;
        size_t count = 0;
        for (const auto &r : rings) {
            for (const Gpt &p : r) {
                lx = std::min(lx, static_cast<double>(p.x));
                hx = std::max(hx, static_cast<double>(p.x));
                ly = std::min(ly, static_cast<double>(p.y));
                hy = std::max(hy, static_cast<double>(p.y));
            }
            count += r.size();
        }
        const size_t cells = count / 8 + 1;
        const double w = hx - lx, h = hy - ly;
        const double side = w > 0 && h > 0 ? std::sqrt(w * h / static_cast<double>(cells)) : 0;
        const auto split = [&](double extent) -> size_t {
            if (!(extent > 0)) return 1;
            if (!(side > 0)) return cells;
            return static_cast<size_t>(std::clamp(std::ceil(extent / side), 1.0, static_cast<double>(cells)));
        };
        ncol_ = split(w);
        nrow_ = split(h);
        x0_ = lx;
        y0_ = ly;
        width_ = w > 0 ? w / static_cast<double>(ncol_) : 1;
        height_ = h > 0 ? h / static_cast<double>(nrow_) : 1;
        // Counted first, then placed: each cell's edges stand together, in ring order.
        first_.assign(ncol_ * nrow_ + 1, 0);
        each_edge(rings, [&](size_t k, size_t, size_t) { first_[k + 1]++; });
        for (size_t k = 1; k < first_.size(); k++) first_[k] += first_[k - 1];
        refs_.resize(first_.back());
        std::vector<size_t> next(first_.begin(), first_.end() - 1);
        each_edge(rings, [&](size_t k, size_t r, size_t i) { refs_[next[k]++] = Ref{r, i}; });
    }

    size_t column(double x) const { return slot((x - x0_) / width_, ncol_); }
    size_t row(double y) const { return slot((y - y0_) / height_, nrow_); }
    size_t rows() const { return nrow_; }

    std::span<const Ref> cell(size_t c, size_t r) const
    {
        const size_t k = c * nrow_ + r;
        return {refs_.data() + first_[k], first_[k + 1] - first_[k]};
    }

private:
    double x0_ = 0, width_ = 1, y0_ = 0, height_ = 1;
    size_t ncol_ = 1, nrow_ = 1;
    std::vector<size_t> first_;  // the edges of cell k are refs_[first_[k] .. first_[k + 1])
    std::vector<Ref> refs_;

    static size_t slot(double d, size_t n)
    {
        if (!(d > 0)) return 0;
        return d < static_cast<double>(n) ? std::min(n - 1, static_cast<size_t>(d)) : n - 1;
    }

    /// Calls visit(cell, ring, point) for every cell each edge lies in.
    template <class Visit> void each_edge(const std::vector<std::vector<Gpt>> &rings, Visit visit) const
    {
        for (size_t r = 0; r < rings.size(); r++) {
            const auto &ring = rings[r];
            for (size_t i = 0; i < ring.size(); i++)
                cover(ring[i], ring[(i + 1) % ring.size()], [&](size_t k) { visit(k, r, i); });
        }
    }

    /// The cells of the edge from a to b: in each column it spans, the rows of the heights it
    /// can have there.  The heights are found as the search finds them (along, height), at x
    /// bounds that hold the column with a column to spare against rounding; since those rise or
    /// fall steadily with x, every height the search can meet lies between them.
    template <class Visit> void cover(const Gpt &a, const Gpt &b, Visit visit) const
    {
        if (a.x == b.x) return;
        const double xl = std::min(a.x, b.x), xr = std::max(a.x, b.x);
        const size_t c0 = column(xl), c1 = column(xr);
        for (size_t c = c0; c <= c1; c++) {
            double lo = xl, hi = xr;
            if (c0 != c1) {
                if (c > 0) lo = std::max(lo, x0_ + (static_cast<double>(c) - 1) * width_);
                if (c + 1 < ncol_) hi = std::min(hi, x0_ + (static_cast<double>(c) + 2) * width_);
            }
            const double y1 = height(a, b, along(a, b, lo)), y2 = height(a, b, along(a, b, hi));
            const size_t r1 = row(std::max(y1, y2));
            for (size_t r = row(std::min(y1, y2)); r <= r1; r++) visit(c * nrow_ + r);
        }
    }
};

/// A hole joined to a ring: at point x on the ring's edge from point `at`, a bridge to the
/// hole's top point.
struct Join {
    size_t at;
    double along;
    Gpt x;
    size_t hole;
};

/// Fill areas of rings: every outer ring with its holes bridged in.
class Outline {
public:
    explicit Outline(std::vector<std::vector<Gpt>> rings) : rings_(std::move(rings)) {}

    template <class Emit> void draw(Emit emit)
    {
        const size_t n = rings_.size();
        area_.resize(n);
        bool holes = false;
        for (size_t r = 0; r < n; r++) {
            area_[r] = signed_area(static_cast<int>(rings_[r].size()), rings_[r].data());
            holes = holes || area_[r] < 0;
        }
        joins_.assign(n, {});
        top_.assign(n, 0);
        if (holes) index_.build(rings_);
        for (size_t r = 0; r < n; r++)
            if (area_[r] < 0) join(r);
        for (auto &j : joins_)
            std::sort(j.begin(), j.end(), [](const Join &u, const Join &v) {
                return u.at != v.at ? u.at < v.at : u.along < v.along;
            });
        done_.assign(n, 0);
        std::vector<Gpt> out;
        for (size_t r = 0; r < n; r++) {
            if (area_[r] <= 0) continue;
            out.clear();
            walk(r, out);
            out.push_back(out.front());
            emit(out);
        }
    }

private:
    std::vector<std::vector<Gpt>> rings_;
    std::vector<double> area_;
    std::vector<std::vector<Join>> joins_;
    std::vector<size_t> top_;
    std::vector<char> done_;
    EdgeIndex index_;

    /// Joins hole h to the nearest ring edge straight above its top point; of edges at the same
    /// height, the first in ring order.  The search climbs the column of the top point row by
    /// row and ends with the row of the nearest edge found.
    void join(size_t h)
    {
        const auto &hole = rings_[h];
        size_t t = 0;
        for (size_t i = 1; i < hole.size(); i++)
            if (hole[i].y > hole[t].y || (hole[i].y == hole[t].y && hole[i].x > hole[t].x)) t = i;
        top_[h] = t;
        const Gpt p = hole[t];
        double best = INFINITY;
        Join j{};
        size_t target = rings_.size();
        const size_t c = index_.column(p.x);
        for (size_t row = index_.row(p.y); row < index_.rows(); row++) {
            for (const EdgeIndex::Ref &e : index_.cell(c, row)) {
                if (e.ring == h) continue;
                const auto &ring = rings_[e.ring];
                const Gpt &a = ring[e.at], &b = ring[(e.at + 1) % ring.size()];
                if ((a.x <= p.x) == (b.x <= p.x)) continue;
                const double f = along(a, b, p.x);
                const double y = height(a, b, f);
                if (y < p.y || y > best) continue;
                if (y == best && (e.ring > target || (e.ring == target && e.at > j.at))) continue;
                best = y;
                target = e.ring;
                j = Join{e.at, f, Gpt{p.x, static_cast<float>(y)}, h};
            }
            if (target < rings_.size() && index_.row(best) <= row) break;
        }
        if (target < rings_.size()) joins_[target].push_back(j);
    }

    /// The points of outer ring r from its first point round to it again, holes bridged in:
    /// at a join, over to the hole, round the hole from its top point (and the holes joined to
    /// it in turn) and back.  Holes may hang from holes to any depth, so the rings being
    /// walked are kept on a list of their own rather than on the call stack.
    void walk(size_t r, std::vector<Gpt> &out)
    {
        struct Step {
            size_t ring, from, step;
            size_t next;  // the next join to look at from the current point; NO_JOIN before it
        };
        constexpr size_t NO_JOIN = static_cast<size_t>(-1);
        std::vector<Step> open{{r, 0, 0, NO_JOIN}};
        done_[r] = 1;
        while (!open.empty()) {
            Step &s = open.back();
            const auto &ring = rings_[s.ring];
            if (s.step == ring.size()) {
                const size_t h = s.ring;
                open.pop_back();
                if (open.empty()) break;
                out.push_back(rings_[h][top_[h]]);
                out.push_back(joins_[open.back().ring][open.back().next - 1].x);
                continue;
            }
            const size_t i = (s.from + s.step) % ring.size();
            const auto &joins = joins_[s.ring];
            if (s.next == NO_JOIN) {
                out.push_back(ring[i]);
                s.next = static_cast<size_t>(
                    std::lower_bound(joins.begin(), joins.end(), i,
                                     [](const Join &j, size_t at) { return j.at < at; }) -
                    joins.begin());
            }
            while (s.next < joins.size() && joins[s.next].at == i && done_[joins[s.next].hole])
                s.next++;
            if (s.next < joins.size() && joins[s.next].at == i) {
                const Join &j = joins[s.next++];
                out.push_back(j.x);
                done_[j.hole] = 1;
                open.push_back({j.hole, top_[j.hole], 0, NO_JOIN});  // s is not used after this
                continue;
            }
            s.step++;
            s.next = NO_JOIN;
        }
    }
};

}  // namespace

void ContMerge::clear()
{
    bands_.clear();
    last_ = nullptr;
    above_.clear();
    row_.clear();
    above_at_.clear();
    row_at_.clear();
    open_.clear();
    row_start_ = 0;
    slots_.clear();
    shift_ = 64;
}

size_t ContMerge::probe(const Band &band, const Gpt &lo, const Gpt &hi) const
{
    const size_t mask = slots_.size() - 1;
    size_t s = edge_hash(band.k, lo, hi) >> shift_;
    for (size_t n = 0; n < PROBES; n++, s = (s + 1) & mask) {
        if (!slots_[s]) return s;
        const Open &o = open_[slots_[s] - 1];
        if (o.band == &band && bits(o.lo) == bits(lo) && bits(o.hi) == bits(hi)) return s;
    }
    return NO_SLOT;
}

void ContMerge::to_band(const Open &o)
{
    for (int n = o.net; n > 0; n--) o.band->edges.push_back(ContEdge{o.lo, o.hi});
    for (int n = o.net; n < 0; n++) o.band->edges.push_back(ContEdge{o.hi, o.lo});
}

// The open edges from `from` on, moved to the front and placed anew: those cancelled are
// dropped, and one for which the search finds no free place goes to its band.  Those before
// `split` stay before the row's first.
void ContMerge::place_all(size_t from, size_t split)
{
    const size_t n = open_.size();
    size_t kept = 0;
    row_start_ = 0;
    for (size_t k = from; k < n; k++) {
        if (k == split) row_start_ = kept;
        const Open o = open_[k];
        if (o.net == 0) continue;
        const size_t s = probe(*o.band, o.lo, o.hi);
        if (s == NO_SLOT) {
            to_band(o);
            continue;
        }
        open_[kept] = o;
        open_[kept].slot = static_cast<unsigned>(s);
        slots_[s] = static_cast<unsigned>(++kept);
    }
    if (split >= n) row_start_ = kept;
    open_.resize(kept);
}

// An edge and its opposite cancel as they meet, if they meet while both are open: most pairs
// come from a cell and its neighbour to the left or above, so that few edges stay open and
// the table stays small.  Pairs that meet later (or whose ends are equal numbers of other
// bits, 0 and -0) cancel when the band is drawn, and so do edges that find the table crowded
// where they would go: a hostile field cannot make its search long.
void ContMerge::edge(Band &band, const Gpt &a, const Gpt &b)
{
    if (plain_) {
        band.edges.push_back(ContEdge{a, b});
        return;
    }
    const bool forward = before(a, b);
    const Gpt &lo = forward ? a : b, &hi = forward ? b : a;
    if (2 * (open_.size() + 1) > slots_.size()) {
        const int bits_now = slots_.empty() ? 10 : 65 - shift_;
        slots_.assign(size_t{1} << bits_now, 0);
        shift_ = 64 - bits_now;
        place_all(0, row_start_);
    }
    const size_t s = probe(band, lo, hi);
    if (s == NO_SLOT) {
        band.edges.push_back(ContEdge{a, b});
    } else if (slots_[s]) {
        open_[slots_[s] - 1].net += forward ? 1 : -1;
    } else {
        open_.push_back(Open{&band, lo, hi, forward ? 1 : -1, static_cast<unsigned>(s)});
        slots_[s] = static_cast<unsigned>(open_.size());
    }
}

// The edges of the row before this one can meet no more opposites: those left over go to
// their bands, and this row's become the row before (all of them when every row is done).
void ContMerge::retire(bool all)
{
    const size_t upto = all ? open_.size() : row_start_;
    for (const Open &o : open_) slots_[o.slot] = 0;
    for (size_t k = 0; k < upto; k++) to_band(open_[k]);
    place_all(upto, open_.size());
}

// An edge across a cell meets no opposite but where a level runs along a cell's side: it goes
// to the band at once (an opposite that does come cancels with it when the band is drawn).
void ContMerge::add(Band &band, int n, const Gpt *p, bool reverse, unsigned inside)
{
    for (int i = 0; i < n; i++) {
        const Gpt &a = p[i], &b = p[(i + 1) % n];
        if (same(a, b)) continue;
        const Gpt &from = reverse ? b : a, &to = reverse ? a : b;
        if (inside >> i & 1) band.edges.push_back(ContEdge{from, to});
        else edge(band, from, to);
    }
}

void ContMerge::find_band(int k)
{
    last_ = &bands_[k];
    last_->k = k;
}

bool ContMerge::piece(int k, int off, float upper, int n, const Gpt *p, unsigned inside)
{
    if (n > 1 && same(p[0], p[n - 1])) n--;
    if (n < 3 || !finite_points(n, p) || !gate_.plain(n, p)) return false;
    const double a = signed_area(n, p);
    if (a == 0) return false;
    add(band(k, off, upper), n, p, a < 0, inside);
    return true;
}

bool ContMerge::whole(int i, int k, int off, float upper, const float x[4], const float y[4])
{
    // Counter-clockwise in index space: corners 0, 1, 3, 2.
    const Corners ring = {{{x[0], y[0]}, {x[1], y[1]}, {x[3], y[3]}, {x[2], y[2]}}};
    if (!finite_points(4, ring.p) || !gate_.plain(4, ring.p)) return false;
    const double a = signed_area(4, ring.p);
    if (a == 0) return false;
    const Band &b = band(k, off, upper);
    const size_t at = static_cast<size_t>(i);
    if (at >= row_.size()) {
        row_.resize(at + 1, 0);
        row_at_.resize(at + 1);
    }
    // A band's address is even, so the lowest bit is free for the turn.
    static_assert(alignof(Band) >= 2);
    row_[at] = reinterpret_cast<WholeKey>(&b) | (a > 0 ? 0 : 1);
    row_at_[at] = ring;
    return true;
}

void ContMerge::side(WholeKey key, const Corners &at, int s)
{
    // Sides of the ring 0, 1, 3, 2: 0 bottom, 1 right, 2 top, 3 left.
    Band &band = *reinterpret_cast<Band *>(key & ~WholeKey{1});
    const Gpt &a = at.p[s], &c = at.p[(s + 1) % 4];
    if (same(a, c)) return;
    if (!(key & 1)) edge(band, a, c);
    else edge(band, c, a);
}

// A whole cell gives the sides whose neighbour is not a whole cell of its band and turn.
void ContMerge::end_row()
{
    const size_t n = row_.size(), m = above_.size();
    for (size_t i = 0; i < n; i++) {
        const WholeKey w = row_[i];
        if (!w) continue;
        if (i == 0 || row_[i - 1] != w) side(w, row_at_[i], 3);
        if (i + 1 >= n || row_[i + 1] != w) side(w, row_at_[i], 1);
        if (i >= m || above_[i] != w) side(w, row_at_[i], 2);
    }
    for (size_t i = 0; i < m; i++) {
        const WholeKey w = above_[i];
        if (w && (i >= n || row_[i] != w)) side(w, above_at_[i], 0);
    }
    above_.swap(row_);
    above_at_.swap(row_at_);
    row_.assign(above_.size(), 0);
    row_at_.resize(above_.size());
    retire(false);
}

void ContMerge::flush(ContState &st, int type)
{
    end_row();
    end_row();
    retire(true);
    Tracer tracer;
    for (auto &[k, band] : bands_) {
        // A band whose colour is "none" is not drawn, as the drawing gate does with pieces.
        const int ent = band.off >= 0 && band.off <= CONT_LEVELS ? band.off : 0;
        if (st.fill_attrib[ent].color == CLR_NONE) continue;
        std::vector<Edge> edges;
        edges.swap(band.edges);
        std::vector<std::vector<Gpt>> rings;
        bool left = false;
        if (plain_ || !tracer.trace(edges, rings, &left)) {
            cancel(edges);
            left = !edges.empty();
            if (left) rings = link(edges);
        }
        if (!left) continue;
        Outline outline(std::move(rings));
        edges.clear();
        edges.shrink_to_fit();
        st.con_off = band.off;
        cont_band_attribs(st, band.off, band.off, band.upper, type, 0);
        outline.draw([](const std::vector<Gpt> &pts) {
            gfill_area(static_cast<Gint>(pts.size()), pts.data());
        });
    }
    clear();
}
