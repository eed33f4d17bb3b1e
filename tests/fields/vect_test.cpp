// Winds and vectors: the wind and polar conventions over every quadrant, calm and missing
// winds, and the products.
#include <gtest/gtest.h>

#include <cmath>

#include "vect.h"
#include "vyk.h"

namespace {


// Checks the wind and polar conversions and the vector products. Wind direction is where air comes
// from and comes back in 0 to under 360, while polar direction is where the vector points. A
// missing input makes the checked outputs missing and the call give -1. The products look only at
// the x components for the missing value.
TEST(Vect, WindAndComponentsRoundTrip)
{
    // A wind blows from dir: a west wind (270) moves air toward the east (u > 0).
    const struct {
        float dir, spd, u, v;
    } cases[] = {
        {0, 10, 0, -10},     {90, 10, -10, 0},          {180, 10, 0, 10},
        {270, 10, 10, 0},    {45, 10, -7.0710678f, -7.0710678f},
        {135, 4, -2.8284271f, 2.8284271f},               {225, 4, 2.8284271f, 2.8284271f},
        {315, 4, 2.8284271f, -2.8284271f},               {360, 10, 0, -10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir);
        float u, v, dir, spd;
        EXPECT_EQ(wind2vect(c.dir, c.spd, &u, &v), 0);
        EXPECT_NEAR(u, c.u, 1e-5);
        EXPECT_NEAR(v, c.v, 1e-5);
        EXPECT_EQ(vect2wind(c.u, c.v, &dir, &spd), 0);
        EXPECT_NEAR(spd, c.spd, 1e-5);
        EXPECT_NEAR(dir, c.dir == 360 ? 0 : c.dir, 1e-4);  // 360 comes back as 0
        EXPECT_GE(dir, 0);
        EXPECT_LT(dir, 360);
    }
}

TEST(Vect, CalmAndShortVectorsHaveDirectionZero)
{
    // Starting from 1 shows that calm writes both outputs, and signbit rules out a negative zero.
    float dir = 1, spd = 1;
    EXPECT_EQ(vect2wind(0, 0, &dir, &spd), 0);
    EXPECT_EQ(dir, 0);
    EXPECT_EQ(spd, 0);
    EXPECT_FALSE(std::signbit(dir));
    // A vector about 0.007 long, under 0.01, gets direction 0 like calm.
    EXPECT_EQ(vect2wind(0.005f, 0.005f, &dir, &spd), 0);
    EXPECT_EQ(dir, 0);
    EXPECT_EQ(vect2wind(0, -10, &dir, &spd), 0);  // air moving south: a north wind
    EXPECT_EQ(dir, 0);
    EXPECT_FALSE(std::signbit(dir));
    EXPECT_EQ(vect2wind(0, 10, &dir, &spd), 0);
    EXPECT_EQ(dir, 180);
    EXPECT_EQ(vect2wind(0.01f, 0, &dir, &spd), 0);  // exactly 0.01 long: a direction
    EXPECT_NEAR(dir, 270, 1e-4);
}

TEST(Vect, MissingHalvesMakeTheWholeMissing)
{
    float a, b;
    // A missing half sets both outputs to the missing value and gives -1.
    EXPECT_EQ(wind2vect(VYK_MISS_F, 5, &a, &b), -1);
    EXPECT_EQ(a, VYK_MISS_F);
    EXPECT_EQ(b, VYK_MISS_F);
    EXPECT_EQ(wind2vect(90, VYK_MISS_F, &a, &b), -1);
    EXPECT_EQ(vect2wind(3, VYK_MISS_F, &a, &b), -1);
    EXPECT_EQ(a, VYK_MISS_F);
    EXPECT_EQ(b, VYK_MISS_F);
    EXPECT_EQ(polar2vect(VYK_MISS_F, 1, &a, &b), -1);
    EXPECT_EQ(vect2polar(VYK_MISS_F, 1, &a, &b), -1);
    EXPECT_EQ(b, VYK_MISS_F);
}

TEST(Vect, PolarConventionPointsWhereTheVectorGoes)
{
    float u, v, dir, spd;
    polar2vect(90, 1, &u, &v);
    EXPECT_NEAR(u, 1, 1e-6);
    EXPECT_NEAR(v, 0, 1e-6);
    // Air moving west gives -90 here, where the wind convention would give 90.
    vect2polar(-10, 0, &dir, &spd);
    EXPECT_NEAR(dir, -90, 1e-5);  // -180 to 180, no 360 added
    EXPECT_EQ(spd, 10);
    // A vector about 0.0014 long is too short for a direction and gets 0.
    vect2polar(0.001f, 0.001f, &dir, &spd);
    EXPECT_EQ(dir, 0);
}

TEST(Vect, ProductsTestOnlyTheXComponents)
{
    // 1*4 + 2*5 + 3*6 = 32.
    EXPECT_EQ(dot_product({1, 2, 3}, {4, 5, 6}), 32);
    EXPECT_EQ(dot_product({VYK_MISS_F, 2, 3}, {4, 5, 6}), VYK_MISS_F);
    EXPECT_EQ(dot_product({1, VYK_MISS_F, 0}, {1, 0, 0}), 1);  // a missing y alone is a value
    VECT w;
    EXPECT_EQ(cross_product({1, 0, 0}, {0, 1, 0}, &w), 0);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.z, 1);
    // A missing x in either vector makes all three components missing and gives -1.
    EXPECT_EQ(cross_product({1, 0, 0}, {VYK_MISS_F, 1, 0}, &w), -1);
    EXPECT_EQ(w.x, VYK_MISS_F);
    EXPECT_EQ(w.y, VYK_MISS_F);
    EXPECT_EQ(w.z, VYK_MISS_F);
}

}  // namespace
