/*
 * Reduces a picture to a palette by merging clusters of similar colours, and turns palette
 * pictures back into full colour. Reduction counts the distinct colours, merges the closest pair
 * until few enough remain, numbers the survivors and then maps each pixel through those tables.
 */
#include "tools/palette_image.h"

#include <cstdint>
#include <map>

namespace {
struct Cluster {
  double r = 0, g = 0, b = 0;  // sums over the pixels
  double pixels = 0;
  bool merged = false;         // taken into another cluster
};

// Squared distance between the two mean colours; the root is not needed for comparing. Both
// clusters must hold at least one pixel.
double Distance(const Cluster& a, const Cluster& b) {
  const double dr = a.r / a.pixels - b.r / b.pixels;
  const double dg = a.g / a.pixels - b.g / b.pixels;
  const double db = a.b / a.pixels - b.b / b.pixels;
  return dr * dr + dg * dg + db * db;
}

uint32_t Key(const uint8_t* p) { return (uint32_t{p[0]} << 16) | (p[1] << 8) | p[2]; }
}  // namespace

PaletteImage ReduceColours(const RgbImage& image, int maxColours) {
  if (maxColours > 256) maxColours = 256;  // indices are bytes
  // Each distinct colour starts as a cluster of its own.
  std::map<uint32_t, int> clusterOf;
  std::vector<Cluster> clusters;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      // emplace keeps an existing entry, so the new index is used only for a colour not seen
      // before.
      auto found = clusterOf.emplace(Key(p), static_cast<int>(clusters.size()));
      if (found.second) clusters.emplace_back();
      Cluster& c = clusters[found.first->second];
      c.r += p[0];
      c.g += p[1];
      c.b += p[2];
      c.pixels += 1;
    }
  }
  // Maps each original cluster to the survivor that holds it now. Every merge rewrites the entries
  // directly, so one lookup is enough later.
  std::vector<int> root(clusters.size());
  for (size_t i = 0; i < root.size(); ++i) root[i] = static_cast<int>(i);
  // Each round compares all remaining pairs, so many distinct colours make this slow. At least one
  // cluster is kept, even for a limit of 0.
  for (size_t left = clusters.size(); left > static_cast<size_t>(maxColours) && left > 1; --left) {
    size_t bestA = 0, bestB = 0;
    double best = -1;
    for (size_t a = 0; a < clusters.size(); ++a) {
      if (clusters[a].merged) continue;
      for (size_t b = a + 1; b < clusters.size(); ++b) {
        if (clusters[b].merged) continue;
        const double d = Distance(clusters[a], clusters[b]);
        if (best < 0 || d < best) {
          best = d;
          bestA = a;
          bestB = b;
        }
      }
    }
    Cluster& into = clusters[bestA];
    Cluster& from = clusters[bestB];
    // Adding sums keeps the mean weighted: three pixels of red 10 and one of 14 give 44 / 4 = 11.
    into.r += from.r;
    into.g += from.g;
    into.b += from.b;
    into.pixels += from.pixels;
    from.merged = true;
    for (int& r : root) {
      if (r == static_cast<int>(bestB)) r = static_cast<int>(bestA);
    }
  }

  PaletteImage out;
  out.width = image.width;
  out.height = image.height;
  std::vector<int> indexOf(clusters.size(), -1);
  for (size_t i = 0; i < clusters.size(); ++i) {
    const Cluster& c = clusters[i];
    if (c.merged) continue;
    // Merged clusters get no entry, so the palette has no gaps.
    indexOf[i] = static_cast<int>(out.palette.size() / 3);
    for (double sum : {c.r, c.g, c.b}) out.palette.push_back(static_cast<uint8_t>(sum / c.pixels + 0.5));
  }
  out.indices.reserve(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Colour to first cluster, to survivor, to palette index.
      out.indices.push_back(static_cast<uint8_t>(indexOf[root[clusterOf[Key(image.At(x, y))]]]));
    }
  }
  return out;
}

// Every index must lie within the palette, as none is checked here.
RgbImage ExpandPalette(const PaletteImage& image) {
  RgbImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* c = &image.palette[3 * image.indices[static_cast<size_t>(y) * image.width + x]];
      out.Set(x, y, c[0], c[1], c[2]);
    }
  }
  return out;
}
