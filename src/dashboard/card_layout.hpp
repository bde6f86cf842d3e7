#pragma once
// Card arrangements of the dashboard viewer: where preview card i of n
// stands in 3D, on a cylinder around the camera's orbit axis or on a flat
// grid, how far the camera must stand back to see them all and how near it
// may come.
//
// Pure geometry on plain numbers: no state between calls, any thread. The
// viewer owns the camera, the choice of arrangement and the animation
// between them; it keeps one boxed `CardLayout` and swaps it.
#include <cstdint>
#include <optional>

namespace dashboard {

struct CardLayoutParams {
  float card_width = 0;
  float card_height = 0;
  float gap = 0;               // across and between rows
  float aspect = 1;            // viewport width / height
  float fov_y = 1;             // vertical field of view, radians
  float vertical_margin = 0;   // share of the viewport height kept free
  float horizontal_margin = 0; // share of the viewport width kept free
  float row_band = 0;          // further share of the height per row
  float pitch = 0;             // camera pitch, radians (cylinder only)
};

// A unit quaternion (x, y, z, w), then a position.
struct CardPose {
  float qx = 0, qy = 0, qz = 0, qw = 1;
  float x = 0, y = 0, z = 0;
};

class CardLayout {
 public:
  virtual ~CardLayout() = default;
  virtual CardPose place(std::uint64_t index, std::uint64_t n, const CardLayoutParams& p) const = 0;
  virtual std::optional<float> ring_radius(std::uint64_t n, const CardLayoutParams& p) const = 0;
  virtual float fit_distance(std::uint64_t n, const CardLayoutParams& p) const = 0;
  virtual float near_distance(std::uint64_t n, const CardLayoutParams& p, bool enabled) const = 0;
  virtual bool is_flat() const = 0;
};

// Cards on up to three rows around a vertical cylinder, each turned to face
// outwards. The viewer uses 10 and 19.
class CylinderLayout final : public CardLayout {
 public:
  CylinderLayout(std::uint64_t one_row_below, std::uint64_t two_rows_below)
      : one_row_below_(one_row_below), two_rows_below_(two_rows_below) {}

  struct Shape {
    std::uint64_t rows = 1;
    std::uint64_t columns = 3;
    float radius = 0;
  };
  Shape shape(std::uint64_t n, const CardLayoutParams& p) const;

  CardPose place(std::uint64_t index, std::uint64_t n, const CardLayoutParams& p) const override;
  std::optional<float> ring_radius(std::uint64_t n, const CardLayoutParams& p) const override;
  float fit_distance(std::uint64_t n, const CardLayoutParams& p) const override;
  float near_distance(std::uint64_t n, const CardLayoutParams& p, bool enabled) const override;
  bool is_flat() const override { return false; }

 private:
  std::uint64_t one_row_below_;
  std::uint64_t two_rows_below_;
};

// Cards on a flat grid facing the camera, with the row count that needs the
// least camera distance.
class GridLayout final : public CardLayout {
 public:
  struct Shape {
    std::uint64_t rows = 1;
    std::uint64_t columns = 1;
    float distance = 0;
  };
  Shape shape(std::uint64_t n, const CardLayoutParams& p) const;

  CardPose place(std::uint64_t index, std::uint64_t n, const CardLayoutParams& p) const override;
  std::optional<float> ring_radius(std::uint64_t, const CardLayoutParams&) const override { return std::nullopt; }
  float fit_distance(std::uint64_t n, const CardLayoutParams& p) const override;
  float near_distance(std::uint64_t n, const CardLayoutParams& p, bool enabled) const override;
  bool is_flat() const override { return true; }
};

}  // namespace dashboard
