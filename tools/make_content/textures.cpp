/*
 * Paints the scene's textures procedurally into Image buffers: equirectangular sphere maps for
 * bodies and sky, square sprites whose alpha fades to the border, and a few flat images. Two
 * templates, SphereMap and Sprite, walk the pixels and call a per-pixel lambda. The painters build
 * each pixel from seeded noise (Noise3, Fbm3), colour ramps and Smoothstep. Rng with fixed seeds
 * scatters craters, vents, flashes and stars, so every run paints the same pixels. PaintSky
 * rebuilds PaintStarField's stars and resamples PaintNebula through rotations into the env
 * sphere's texture layout.
 */
#include "tools/make_content/textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/make_content/noise.h"

namespace orv::content {
namespace {

constexpr float kPi = 3.14159265f;

// A colour ramp through evenly spaced stops.
Rgba Ramp(const std::vector<Rgba>& stops, float t) {
    // t is clamped to [0, 1], then scaled to span the stops. With 6 stops, t = 0.5 gives 2.5: i =
    // 2, blended halfway to stop 3. At t = 1, 5.0 gives i = min(5, 4) = 4 with fraction 1, exactly
    // the last stop. At least two stops are needed.
    t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(stops.size() - 1);
    const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
    return Lerp(stops[i], stops[i + 1], t - static_cast<float>(i));
}

// Calls paint(p, lon, lat) for every pixel of an equirectangular map.
template <class Paint>
Image SphereMap(int width, int height, Paint paint) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        // Row centres run from just under +pi/2 at the top row to just above -pi/2 at the bottom.
        const float lat = (0.5f - (y + 0.5f) / height) * kPi;
        for (int x = 0; x < width; ++x) {
            // Column centres cover longitude 0 to 2 pi once, so the map wraps at its left and
            // right edges.
            const float lon = (x + 0.5f) / width * 2 * kPi;
            image.at(x, y) = paint(SpherePoint(lon, lat), lon, lat);
        }
    }
    return image;
}

// Calls paint(x, y, r) for every pixel of a square sprite, x and y from -1 to 1 (y up), r the
// distance from the centre; the result's alpha is faded to zero towards the border.
template <class Paint>
Image Sprite(int size, Paint paint) {
    Image image(size, size);
    for (int j = 0; j < size; ++j) {
        // Flipped so +y is up; coordinates are pixel centres and never quite reach -1 or 1.
        const float y = 1.0f - 2.0f * (j + 0.5f) / size;
        for (int i = 0; i < size; ++i) {
            const float x = 2.0f * (i + 0.5f) / size - 1.0f;
            const float r = std::sqrt(x * x + y * y);
            Rgba c = paint(x, y, r);
            // Only alpha is faded: the factor is full up to r = 0.85 and zero past 0.97, so the
            // corners (r up to about 1.41) are transparent and no square edge shows.
            c.a = std::clamp(c.a, 0.0f, 1.0f) * Smoothstep(0.97f, 0.85f, r);
            image.at(i, j) = c;
        }
    }
    return image;
}

struct Crater {
    P3 centre;
    float radius;  // chord length on the unit sphere
    float depth;
};

// asin of a uniform sine spreads centres evenly over the sphere's area, not bunched at the poles.
std::vector<Crater> ScatterCraters(uint32_t seed, int count, float rmin, float rmax) {
    Rng rng(seed);
    std::vector<Crater> craters;
    for (int i = 0; i < count; ++i) {
        const float lon = rng.Range(0, 2 * kPi);
        const float lat = std::asin(rng.Range(-1, 1));
        // Small craters far outnumber large ones.
        const float u = rng.Unit();
        // Cubing u skews sizes small: u = 0.5 gives rmin + 0.125 of the span.
        const float radius = rmin + (rmax - rmin) * u * u * u;
        // Depth is drawn between 0.5 and 1.
        craters.push_back({SpherePoint(lon, lat), radius, rng.Range(0.5f, 1.0f)});
    }
    return craters;
}

// Height change from craters: a dished floor and a raised rim.
float CraterRelief(P3 p, const std::vector<Crater>& craters) {
    float h = 0;
    for (const Crater& c : craters) {
        const float dx = p.x - c.centre.x, dy = p.y - c.centre.y, dz = p.z - c.centre.z;
        // Distance in crater radii, so d = 1 is the rim.
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz) / c.radius;
        // Past 1.6 radii the rim term is exp(-(0.6 / 0.14)^2), about 1e-8, so the crater is
        // skipped.
        if (d > 1.6f) continue;
        // A parabolic dish, half the depth at the centre and zero at the rim.
        if (d < 1.0f) h -= c.depth * 0.5f * (1.0f - d * d);
        const float rim = (d - 1.0f) / 0.14f;
        // A Gaussian rim 0.14 radii wide, peaking at 0.3 x depth on d = 1. It also lifts the floor
        // just inside. Overlapping craters add.
        h += c.depth * 0.3f * std::exp(-rim * rim);
    }
    return h;
}

}  // namespace

Image PaintGasGiant(int width, int height) {
    const std::vector<Rgba> bands = {
        {0.30f, 0.18f, 0.11f}, {0.60f, 0.39f, 0.22f}, {0.78f, 0.62f, 0.42f},
        {0.88f, 0.80f, 0.66f}, {0.70f, 0.48f, 0.30f}, {0.50f, 0.29f, 0.18f},
    };
    const Rgba polar{0.50f, 0.52f, 0.56f};
    const Rgba storm{0.80f, 0.40f, 0.26f};
    const float storm_lon = 1.2f, storm_lat = -0.38f;
    return SphereMap(width, height, [&](P3 p, float lon, float lat) {
        // Latitude bands, bent by large eddies and combed into fine streaks along longitude.
        const float warp = 0.07f * Fbm3(p * 2.5f, 11, 4) +
                           0.025f * Fbm3(P3{p.x * 5, p.y * 5, p.z * 30}, 12, 3);
        // sin(lat) runs from -1 to 1, so the bands are evenly spaced in height, and the warp bends
        // them.
        const float b = std::sin(lat) + warp;
        // tone can leave [0, 1]; Ramp clamps it to the end colours.
        const float tone = 0.5f + 0.62f * Noise3(P3{b * 11.0f, 0.5f, 0.5f}, 13) +
                           0.2f * Noise3(P3{b * 37.0f, 2.5f, 0.5f}, 14);
        Rgba c = Ramp(bands, tone);
        const float streak = 1.0f + 0.07f * Fbm3(P3{p.x * 4, p.y * 4, p.z * 60}, 15, 3);
        c = Scale(c, streak);

        // One great oval storm in the southern belts.
        float dlon = lon - storm_lon;
        // lon lies in [0, 2 pi) and storm_lon is 1.2, so dlon is folded into (-pi, pi]: lon 6.0
        // gives 4.8, then -1.48.
        if (dlon > kPi) dlon -= 2 * kPi;
        // Scaling by cos(storm_lat) makes longitude steps match arc length there. The oval's
        // half-widths are 0.17 and 0.075 radians, so e = 1 on its edge.
        const float dx = dlon * std::cos(storm_lat) / 0.17f, dy = (lat - storm_lat) / 0.075f;
        const float e = dx * dx + dy * dy;
        // Beyond e = 3 the storm blend is zero and the bright ring term is about exp(-61), so
        // those pixels are left as they are.
        if (e < 3.0f) {
            // The twist is 2.5 radians at the centre, shrinking to none at e = 1 and beyond.
            const float swirl = 2.5f * (1.0f - std::min(e, 1.0f));
            const float sx = dx * std::cos(swirl) - dy * std::sin(swirl);
            const float sy = dx * std::sin(swirl) + dy * std::cos(swirl);
            const float texture = 0.8f + 0.2f * Noise3(P3{sx * 3, sy * 3, 1.0f}, 16);
            // The storm colour covers at 0.85 inside e = 0.5 and fades out by e = 1.2.
            c = Lerp(c, Scale(storm, texture), 0.85f * Smoothstep(1.2f, 0.5f, e));
            // A pale collar peaking at e = 1.25, just outside the storm's body.
            c = Lerp(c, Rgba{0.97f, 0.93f, 0.84f}, 0.5f * std::exp(-(e - 1.25f) * (e - 1.25f) / 0.05f));
        }
        // Bands turn grey from |lat| 1.05 rad, fully by 1.45, just short of the pole at about
        // 1.571.
        return Lerp(c, polar, Smoothstep(1.05f, 1.45f, std::fabs(lat)));
    });
}

Image PaintCrateredMoon(int width, int height) {
    const std::vector<Crater> craters = ScatterCraters(21, 110, 0.02f, 0.28f);
    return SphereMap(width, height, [&](P3 p, float, float) {
        float v = 0.56f + 0.12f * Fbm3(p * 3.0f, 22, 5);
        // Where low-frequency noise is high, the surface darkens by up to 0.17.
        v -= 0.17f * Smoothstep(0.05f, 0.3f, Fbm3(p * 1.4f, 23, 3));  // dark plains
        v += 0.5f * CraterRelief(p, craters);
        // Stacked crater relief could push the value past black or white; the clamp keeps it
        // between 0.08 and 0.95.
        v = std::clamp(v, 0.08f, 0.95f);
        return Rgba{v, v * 0.97f, v * 0.93f};
    });
}

Image PaintIceMoon(int width, int height) {
    return SphereMap(width, height, [&](P3 p, float, float) {
        const float base = 0.86f + 0.12f * Fbm3(p * 3.0f, 31, 5);
        Rgba c{0.80f * base, 0.88f * base, 0.96f * base};
        // Two sets of cracks: ridges of noise where it crosses zero.
        const float wide = 1.0f - std::fabs(Noise3(p * 4.0f, 32));
        const float thin = 1.0f - std::fabs(Noise3(p * 11.0f, 33));
        const Rgba rust{0.55f, 0.38f, 0.28f};
        c = Lerp(c, rust, 0.8f * Smoothstep(0.95f, 0.99f, wide));
        c = Lerp(c, rust, 0.5f * Smoothstep(0.965f, 0.995f, thin));
        return Lerp(c, Rgba{0.62f, 0.66f, 0.74f}, 0.35f * Smoothstep(0.1f, 0.5f, Fbm3(p * 1.5f, 34, 3)));
    });
}

Image PaintVolcanicMoon(int width, int height) {
    // Sines within plus or minus 0.9 keep vents below about 1.12 rad of latitude, away from the
    // poles.
    Rng rng(41);
    std::vector<Crater> vents;
    for (int i = 0; i < 28; ++i) {
        vents.push_back({SpherePoint(rng.Range(0, 2 * kPi), std::asin(rng.Range(-0.9f, 0.9f))),
                         rng.Range(0.015f, 0.05f), 1.0f});
    }
    return SphereMap(width, height, [&](P3 p, float, float) {
        const Rgba sulphur{0.93f, 0.82f, 0.38f}, orange{0.86f, 0.52f, 0.20f},
            frost{0.95f, 0.93f, 0.84f};
        Rgba c = Lerp(sulphur, orange, Smoothstep(-0.2f, 0.4f, Fbm3(p * 2.5f, 42, 5)));
        c = Lerp(c, frost, 0.7f * Smoothstep(0.25f, 0.5f, Fbm3(p * 3.5f, 43, 4)));
        for (const Crater& v : vents) {
            const float dx = p.x - v.centre.x, dy = p.y - v.centre.y, dz = p.z - v.centre.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz) / v.radius;
            // Within 4 radii a red stain grows from 4 to 1.5 radii, then a dark core covers the
            // inside, fully within 0.7.
            if (d < 4.0f) {
                c = Lerp(c, Rgba{0.70f, 0.25f, 0.10f}, 0.6f * Smoothstep(4.0f, 1.5f, d));
                c = Lerp(c, Rgba{0.12f, 0.07f, 0.05f}, Smoothstep(1.2f, 0.7f, d));
            }
        }
        return c;
    });
}

Image PaintAsteroidRock(int width, int height) {
    const std::vector<Crater> craters = ScatterCraters(51, 70, 0.03f, 0.3f);
    return SphereMap(width, height, [&](P3 p, float, float) {
        float v = 0.46f + 0.16f * Fbm3(p * 4.0f, 52, 5) + 0.45f * CraterRelief(p, craters);
        v = std::clamp(v, 0.08f, 0.9f);
        return Rgba{v * 1.0f, v * 0.9f, v * 0.8f};
    });
}

Image PaintStormFlashes(int width, int height) {
    // Starts black; the flashes below only add light.
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = Rgba{0, 0, 0};
    Rng rng(61);
    const Rgba flash{0.75f, 0.85f, 1.0f};
    for (int cluster = 0; cluster < 36; ++cluster) {
        const float cx = rng.Range(0, static_cast<float>(width));
        // Clusters stay within the middle 60% of rows.
        const float cy = rng.Range(height * 0.2f, height * 0.8f);
        const int blobs = 1 + static_cast<int>(rng.Unit() * 3);
        for (int b = 0; b < blobs; ++b) {
            const float bx = cx + rng.Range(-6, 6), by = cy + rng.Range(-3, 3);
            const float sigma = rng.Range(0.7f, 1.8f);
            const float peak = rng.Range(0.4f, 0.9f);
            // Three sigmas plus one pixel: sigma 1.8 gives reach 6, a 13 x 13 window.
            const int reach = static_cast<int>(sigma * 3) + 1;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    // Blob centres near a border give coordinates outside the image, which are
                    // passed to AddWrapped as they are.
                    const int px = static_cast<int>(bx) + dx, py = static_cast<int>(by) + dy;
                    // Offset from the pixel's centre to the blob's centre, for the Gaussian below.
                    const float ex = px + 0.5f - bx, ey = py + 0.5f - by;
                    image.AddWrapped(px, py, flash,
                                     peak * std::exp(-(ex * ex + ey * ey) / (2 * sigma * sigma)));
                }
            }
        }
    }
    return image;
}

Image PaintAtmosphere(int width, int height, float brightness) {
    return SphereMap(width, height, [&](P3 p, float, float) {
        // brightness scales the whole colour: 0.65 for atmo.jpg, 0.15 for haze.jpg.
        const float v = brightness * (0.78f + 0.22f * Fbm3(p * 3.0f, 71, 4));
        return Rgba{0.38f * v, 0.62f * v, 1.0f * v};
    });
}

Image PaintStarField(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A faint, uneven dark background rather than flat black.
            const float n = 0.5f + 0.5f * Noise3(P3{x / 96.0f, y / 96.0f, 0.5f}, 81);
            image.at(x, y) = Rgba{0.004f + 0.006f * n, 0.005f + 0.006f * n, 0.010f + 0.010f * n};
        }
    }
    Rng rng(82);
    const std::vector<Rgba> tints = {
        {0.70f, 0.80f, 1.00f}, {0.88f, 0.92f, 1.00f}, {1.00f, 1.00f, 1.00f},
        {1.00f, 0.94f, 0.80f}, {1.00f, 0.82f, 0.62f},
    };
    for (int i = 0; i < 7000; ++i) {
        const float sx = rng.Range(0, static_cast<float>(width));
        const float sy = rng.Range(0, static_cast<float>(height));
        const float u = rng.Unit();
        // The sixth power keeps most stars faint: u = 0.5 gives about 0.077, u = 1 gives 1.16.
        const float brightness = 0.06f + 1.1f * u * u * u * u * u * u;
        // Brighter stars spread wider, sigma from about 0.45 to about 1.0 pixels.
        const float sigma = 0.42f + 0.5f * brightness;
        const Rgba tint = Ramp(tints, rng.Unit());
        const int reach = static_cast<int>(sigma * 3) + 1;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = static_cast<int>(sx) + dx, py = static_cast<int>(sy) + dy;
                const float ex = px + 0.5f - sx, ey = py + 0.5f - sy;
                image.AddWrapped(px, py, tint,
                                 brightness * std::exp(-(ex * ex + ey * ey) / (2 * sigma * sigma)));
            }
        }
    }
    return image;
}

Image PaintNebula(int width, int height) {
    // The galactic plane is a great circle tilted against the map's equator.
    const P3 pole{0.3f, 0.5f, 0.812f};
    const Rgba violet{0.45f, 0.25f, 0.65f}, blue{0.22f, 0.38f, 0.80f}, rose{0.80f, 0.35f, 0.55f};
    return SphereMap(width, height, [&](P3 p, float, float) {
        const float g = p.x * pole.x + p.y * pole.y + p.z * pole.z;
        const float warp = 0.12f * Fbm3(p * 2.0f, 91, 4);
        // The band is a Gaussian 0.32 wide in g, wavering by the warp.
        const float band = std::exp(-((g + warp) * (g + warp)) / (0.32f * 0.32f));
        const float clouds = Smoothstep(-0.25f, 0.55f, Fbm3(p * 2.6f, 92, 6));
        const float patches = 0.5f * Smoothstep(0.2f, 0.7f, Fbm3(p * 1.7f, 93, 5));
        // Dark lanes cut into the band by up to 75%, only where the band itself is present.
        const float dust = 1.0f - 0.75f * band * Smoothstep(0.05f, 0.45f, Fbm3(p * 6.0f, 94, 4));
        const float glow = (band * (0.35f + 0.65f * clouds) + patches * clouds) * dust;
        const Rgba hue = Lerp(Lerp(violet, blue, Smoothstep(-0.4f, 0.4f, Noise3(p * 1.5f, 95))),
                              rose, Smoothstep(0.2f, 0.6f, Noise3(p * 2.2f, 96)));
        Rgba c = Scale(hue, 0.7f * glow);
        // Adds a whitish glow along the band, then keeps 60% of that brighter colour.
        c = Lerp(c, Rgba{c.r + 0.30f * band * dust, c.g + 0.27f * band * dust,
                         c.b + 0.24f * band * dust}, 0.6f);
        return c;
    });
}

namespace {

// v turned right-handedly by `degrees` about `axis` (as glRotatef turns it).
P3 Turn(P3 v, P3 axis, float degrees) {
    // Normalising the axis lets callers pass any length, such as (1, 0, 0.4).
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const P3 k{axis.x / length, axis.y / length, axis.z / length};
    const float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    const float dot = k.x * v.x + k.y * v.y + k.z * v.z;
    const P3 cross{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    // Rodrigues' rotation formula: the axis component stays, the perpendicular part turns by cos
    // and sin.
    return v * c + cross * s + k * (dot * (1.0f - c));
}

// Bilinear sample at pixel coordinates (x, y) (centres at whole numbers), wrapping across and
// clamped top to bottom, as the saver's texture filter reads a sphere map.
Rgba SampleSphereMap(const Image& image, float x, float y) {
    const int w = image.width(), h = image.height();
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    const auto at = [&](int px, int py) {
        // The double modulo wraps negatives too: x = -1 reads column w - 1.
        px = ((px % w) + w) % w;
        // Rows are clamped rather than wrapped, since the top and bottom edges are the poles.
        py = py < 0 ? 0 : (py >= h ? h - 1 : py);
        return image.at(px, py);
    };
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    return Lerp(Lerp(at(x0, y0), at(x0 + 1, y0), tx), Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx),
                ty);
}

}  // namespace

Image PaintSky() {
    // The stars are those of a 1024 x 1024 field (PaintStarField's) that used to repeat twice
    // each way over the sphere: each keeps its four places and its size in degrees, now in a
    // map that covers the sphere once with half as many rows per degree as the field had. A
    // star's height is then half its width in texels; below half a texel it would fall between
    // rows, so it is kept at half a texel, at its full peak: drawn magnified it then shows as
    // bright as the sharper star of the field did.
    constexpr int kWidth = 2048, kHeight = 1024;
    constexpr float kField = 1024.0f;
    Image sky(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Background noise uses the old field's coordinates, x mod 1024 and 2y mod 1024, so
            // each map row stands for two field rows: y = 600 samples field row 176.
            const float fx = static_cast<float>(x % 1024), fy = static_cast<float>((2 * y) % 1024);
            const float n = 0.5f + 0.5f * Noise3(P3{fx / 96.0f, fy / 96.0f, 0.5f}, 81);
            sky.at(x, y) = Rgba{0.004f + 0.006f * n, 0.005f + 0.006f * n, 0.010f + 0.010f * n};
        }
    }
    // Same seed, draw order and 1024 field as PaintStarField at 1024 x 1024, so the same stars
    // come out.
    Rng rng(82);
    const std::vector<Rgba> tints = {
        {0.70f, 0.80f, 1.00f}, {0.88f, 0.92f, 1.00f}, {1.00f, 1.00f, 1.00f},
        {1.00f, 0.94f, 0.80f}, {1.00f, 0.82f, 0.62f},
    };
    for (int i = 0; i < 7000; ++i) {
        const float sx = rng.Range(0, kField);
        const float sy = rng.Range(0, kField);
        const float u = rng.Unit();
        const float brightness = 0.06f + 1.1f * u * u * u * u * u * u;
        const float sigma = 0.42f + 0.5f * brightness;
        const Rgba tint = Ramp(tints, rng.Unit());
        const float sigma_y = std::max(0.5f * sigma, 0.5f);
        // Reach from sigma also covers sigma_y. At the smallest sigma, about 0.45, sigma_y is 0.5
        // and reach 2 still spans more than three of its widths.
        const int reach = static_cast<int>(sigma * 3) + 1;
        for (int copy = 0; copy < 4; ++copy) {
            // The four copies sit at the field's two x offsets and two y offsets, rows halved: a
            // star at (100, 300) lands at (100, 150), (1124, 150), (100, 662) and (1124, 662).
            const float cx = sx + kField * (copy % 2);
            const float cy = 0.5f * (sy + kField * (copy / 2));
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int px = static_cast<int>(cx) + dx, py = static_cast<int>(cy) + dy;
                    // Offsets are divided by each axis's own width, giving an elliptical Gaussian
                    // that is flatter in rows.
                    const float ex = (px + 0.5f - cx) / sigma, ey = (py + 0.5f - cy) / sigma_y;
                    sky.AddWrapped(px, py, tint, brightness * std::exp(-0.5f * (ex * ex + ey * ey)));
                }
            }
        }
    }

    // The Milky Way, added at 0.8 where its own sphere put it.
    const Image nebula = PaintNebula(512, 256);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The direction of this texel: the env sphere (meshes.h, seen from inside) puts
            // texture s at longitude 2 pi (1 - s) and t at latitude (t - 1/2) pi, the top row
            // at t = 1, and the sky sphere is turned a quarter about x ("orient" 90).
            const float s = (x + 0.5f) / kWidth, t = 1.0f - (y + 0.5f) / kHeight;
            const P3 sky_dir =
                Turn(SpherePoint(2 * kPi * (1 - s), (t - 0.5f) * kPi), {1, 0, 0}, 90);
            // The band's frame: 70 degrees about (1, 0, 0.4), then 40 degrees about y, its map
            // shifted 40 degrees along the texture.
            const P3 d = Turn(Turn(sky_dir, {1, 0, 0.4f}, -70), {0, 1, 0}, -40);
            const float lon = 40.0f * kPi / 180.0f - std::atan2(d.y, d.x);
            // Rounding can push d.z just past plus or minus 1, where asin returns NaN; the clamp
            // prevents that.
            const float lat = std::asin(std::max(-1.0f, std::min(1.0f, d.z)));
            // Converts to the nebula's pixel coordinates with centres at whole numbers, matching
            // SampleSphereMap. lat 0 gives row 127.5, between rows 127 and 128. lon may leave [0,
            // 2 pi); the sampler wraps it.
            const Rgba band = SampleSphereMap(nebula, lon / (2 * kPi) * nebula.width() - 0.5f,
                                              (0.5f - lat / kPi) * nebula.height() - 0.5f);
            Rgba& c = sky.at(x, y);
            // Stars and band simply add, and alpha is forced to 1 since the sky is opaque.
            c = Rgba{c.r + 0.8f * band.r, c.g + 0.8f * band.g, c.b + 0.8f * band.b, 1.0f};
        }
    }
    return sky;
}

Image PaintRing(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        // t runs from 0 on the bottom row to 1 on the top row; each row is one colour repeated
        // across the width.
        const float t = static_cast<float>(height - 1 - y) / static_cast<float>(height - 1);
        float d = 0.6f + 0.28f * Noise3(P3{t * 38.0f, 0.5f, 0.5f}, 101) +
                  0.16f * Noise3(P3{t * 140.0f, 1.5f, 0.5f}, 102);
        // Density is scaled to 0.55 at the inner edge, rising to full strength by t = 0.3.
        d *= 0.55f + 0.45f * Smoothstep(0.0f, 0.3f, t);         // fainter inner ring
        // Main gap: 0.02 of fully thin ring on each side of t = 0.64, fading back over another
        // 0.015.
        d *= 1.0f - 0.93f * Smoothstep(0.015f, 0.0f, std::fabs(t - 0.64f) - 0.02f);  // main gap
        d *= 1.0f - 0.85f * Smoothstep(0.006f, 0.0f, std::fabs(t - 0.87f));          // thin gap
        // Both ends fade to zero over 0.05, so the ring has soft inner and outer edges.
        d *= Smoothstep(0.0f, 0.05f, t) * Smoothstep(1.0f, 0.95f, t);
        const float tone = 0.85f + 0.2f * Noise3(P3{t * 60.0f, 3.5f, 0.5f}, 103);
        const Rgba dusty{0.78f * tone, 0.72f * tone, 0.64f * tone};
        const Rgba icy{0.92f * tone, 0.84f * tone, 0.70f * tone};
        Rgba c = Lerp(dusty, icy, Smoothstep(0.25f, 0.6f, t));
        // Alpha is clamped density scaled to at most 0.92, so no part of the ring is fully opaque.
        c.a = std::clamp(d, 0.0f, 1.0f) * 0.92f;
        for (int x = 0; x < width; ++x) image.at(x, y) = c;
    }
    return image;
}

Image PaintHullPanels(int size) {
    Image image(size, size);
    // An 8 x 8 grid of panels; size 256 gives 32-pixel cells, and the 64 entries below are one per
    // panel.
    const int cell = size / 8;
    Rng rng(111);
    std::vector<float> shade(64);
    std::vector<bool> windows(64);
    for (int i = 0; i < 64; ++i) {
        shade[i] = rng.Range(0.5f, 0.8f);
        // A panel gets lit windows when Unit() falls below 0.2.
        windows[i] = rng.Unit() < 0.2f;
    }
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int cx = x / cell, cy = y / cell, ix = x % cell, iy = y % cell;
            const int id = cy * 8 + cx;
            float v = shade[id] * (0.93f + 0.07f * Noise3(P3{x / 9.0f, y / 9.0f, 0.5f}, 112));
            Rgba c{v, v, v * 1.03f};
            // The first row and column of each cell darken into seams between panels.
            if (ix < 1 || iy < 1) c = Scale(c, 0.45f);                       // seams
            // Rivets sit 4 pixels in from each side: at 4 and 27 when the cell is 32.
            if ((ix == 4 || ix == cell - 5) && (iy == 4 || iy == cell - 5)) c = Scale(c, 0.6f);  // rivets
            // With cell 32, lit rows are 14 to 18 and lit columns 8-11, 16-19 and 24-27: 4-wide
            // groups whose ix / 4 is even, between columns 4 and 28.
            if (windows[id] && iy > cell / 2 - 3 && iy < cell / 2 + 3 && ix > 3 && ix < cell - 3 &&
                (ix / 4) % 2 == 0) {
                // Assigned last, so windows cover any seam or rivet shading.
                c = Rgba{1.0f, 0.88f, 0.55f};
            }
            image.at(x, y) = c;
        }
    }
    return image;
}

Image PaintSun(int size) {
    return Sprite(size, [](float x, float y, float r) {
        const float angle = std::atan2(y, x);
        // Noise sampled around a circle of radius 5 varies with direction only and closes up at
        // plus or minus pi. The fourth power sharpens it into separate rays.
        const float rays = std::pow(0.5f + 0.5f * Noise3(P3{std::cos(angle) * 5, std::sin(angle) * 5, 0.5f}, 121), 4.0f);
        const float disc = Smoothstep(0.105f, 0.085f, r);
        // The comparison is 0 or 1, so the first corona term exists only outside the disc edge at
        // r = 0.09.
        const float corona = 0.85f * std::exp(-(r - 0.09f) / 0.09f) * (r > 0.09f) + 0.3f * std::exp(-r / 0.35f);
        // The sum can exceed 1; Sprite clamps alpha before the border fade.
        const float a = disc + corona + 0.5f * rays * std::exp(-r / 0.3f);
        const Rgba core{1.0f, 1.0f, 0.96f}, warm{1.0f, 0.80f, 0.52f};
        Rgba c = Lerp(core, warm, Smoothstep(0.08f, 0.5f, r));
        c.a = a;
        return c;
    });
}

Image PaintFlareStar(int size) {
    return Sprite(size, [](float x, float y, float r) {
        const float ax = std::fabs(x), ay = std::fabs(y);
        // Each arm is 0.012 thick and fades along its length over 0.5.
        const float cross = std::exp(-ay / 0.012f) * std::exp(-ax / 0.5f) +
                            std::exp(-ax / 0.012f) * std::exp(-ay / 0.5f);
        // u and v are distances from the two diagonals, |x + y| / sqrt 2 and |x - y| / sqrt 2.
        const float u = std::fabs(x + y) * 0.7071f, v = std::fabs(x - y) * 0.7071f;
        const float diagonal = 0.4f * (std::exp(-u / 0.01f) * std::exp(-v / 0.3f) +
                                       std::exp(-v / 0.01f) * std::exp(-u / 0.3f));
        // A faint thin circle at r = 0.55.
        const float ring = 0.1f * std::exp(-((r - 0.55f) * (r - 0.55f)) / 0.0015f);
        const float a = std::exp(-r / 0.06f) + 0.35f * std::exp(-r / 0.22f) + 0.8f * cross + diagonal + ring;
        return Rgba{1.0f, 0.95f, 0.86f, a};
    });
}

Image PaintLensRing(int size) {
    return Sprite(size, [](float, float, float r) {
        // A bright edge at r = 0.78, plus a faint fill inside r = 0.7.
        const float edge = (r - 0.78f) / 0.05f;
        const float a = 0.7f * std::exp(-edge * edge) + 0.08f * Smoothstep(0.8f, 0.7f, r);
        return Rgba{1, 1, 1, a};
    });
}

Image PaintLensHexagon(int size) {
    return Sprite(size, [](float x, float y, float) {
        const float ax = std::fabs(x), ay = std::fabs(y);
        // The larger of a slanted-edge distance (cos 30, sin 30) and |y| outlines a hexagon with
        // flat top and bottom.
        const float hex = std::max(ax * 0.866f + ay * 0.5f, ay);
        const float edge = (hex - 0.74f) / 0.03f;
        const float a = 0.22f * Smoothstep(0.78f, 0.72f, hex) + 0.3f * std::exp(-edge * edge);
        return Rgba{1, 1, 1, a};
    });
}

Image PaintLensGlow(int size) {
    return Sprite(size, [](float, float, float r) {
        // A Gaussian with width 0.42 and peak 0.9.
        return Rgba{1, 1, 1, 0.9f * std::exp(-(r * r) / (0.42f * 0.42f))};
    });
}

Image PaintSoftDot(int size, Rgba colour, float peak) {
    // Capturing colour by reference is fine because Sprite calls the lambda before PaintSoftDot
    // returns.
    return Sprite(size, [&](float, float, float r) {
        const float q = std::max(0.0f, 1.0f - r * r);
        Rgba c = colour;
        // (1 - r^2)^2 reaches 0 at r = 1 with zero slope, so the dot ends smoothly before the
        // border fade.
        c.a = peak * q * q;
        return c;
    });
}

Image PaintPlasma(int size) {
    return Sprite(size, [](float x, float y, float r) {
        const float q = std::max(0.0f, 1.0f - r * r);
        const float n = 0.65f + 0.35f * Fbm3(P3{x * 3, y * 3, 0.5f}, 131, 3);
        // Mottling keeps between 0.65 and 1 of the soft-dot alpha, capped at 0.45.
        return Rgba{0.55f, 0.62f, 1.0f, 0.45f * q * q * n};
    });
}

Image PaintSparkle(int size) {
    return Sprite(size, [](float x, float y, float r) {
        const float ax = std::fabs(x), ay = std::fabs(y);
        const float spikes = std::exp(-ay / 0.03f) * std::exp(-ax / 0.45f) +
                             std::exp(-ax / 0.03f) * std::exp(-ay / 0.45f);
        const float a = std::exp(-r / 0.07f) + 0.25f * std::exp(-r / 0.25f) + 0.9f * spikes;
        return Rgba{0.9f, 0.95f, 1.0f, a};
    });
}

Image PaintHalo(int size) {
    // The planet's silhouette falls at about 0.75 to 0.82 of the halo quad (see the "oreol"
    // billboard in planet.txt): glow over the limb, fading into space.
    return Sprite(size, [](float, float, float r) {
        const float limb = 0.78f;
        float a;
        // Inside the limb the glow falls as a Gaussian 0.07 wide; outside it decays exponentially
        // over 0.055. Both reach 1 at r = 0.78, so alpha peaks at 0.8 on the limb.
        if (r < limb) {
            const float d = (limb - r) / 0.07f;
            a = std::exp(-d * d);
        } else {
            a = std::exp(-(r - limb) / 0.055f);
        }
        return Rgba{0.50f, 0.70f, 1.0f, 0.8f * a};
    });
}

Image PaintGalaxy(int size) {
    return Sprite(size, [](float x, float y, float r) {
        const float angle = std::atan2(y, x);
        // Two arms along a logarithmic spiral. The 0.05 keeps log finite at the centre, and the
        // cube narrows the arms.
        const float arm = std::pow(0.5f + 0.5f * std::cos(2 * angle - 6.0f * std::log(r + 0.05f)), 3.0f);
        const float mottle = 0.7f + 0.3f * Fbm3(P3{x * 6, y * 6, 0.5f}, 141, 4);
        const float core = std::exp(-r / 0.08f);
        const float disc = arm * std::exp(-r / 0.3f) * mottle;
        Rgba c = Lerp(Rgba{1.0f, 0.9f, 0.75f}, Rgba{0.7f, 0.8f, 1.0f}, Smoothstep(0.05f, 0.4f, r));
        // Alpha may exceed 1 near the core; Sprite clamps it.
        c.a = core + 1.2f * disc;
        return c;
    });
}

Image PaintWisp(int size) {
    return Sprite(size, [](float x, float y, float r) {
        // Alpha fades with (1 - r)^2, so a wisp is thinner towards its edge than a soft dot of the
        // same size.
        const float q = std::max(0.0f, 1.0f - r);
        const float n = Smoothstep(-0.3f, 0.6f, Fbm3(P3{x * 2.5f, y * 2.5f, 0.5f}, 151, 5));
        return Rgba{0.78f, 0.48f, 0.88f, 0.7f * q * q * n};
    });
}

}  // namespace orv::content
