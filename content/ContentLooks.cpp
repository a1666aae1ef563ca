/*
 * Two fixed tables give the generated goods and shop decorations their shapes, sizes and colours.
 * Each table is built on the first call of its accessor and kept for the rest of the run, so
 * callers share one read-only copy and may hold references into it. Rows are matched to the struct
 * fields by position, and colours are written as 0 to 255 channels that a small helper turns into
 * floats.
 */
#include "content/ContentLooks.h"

namespace content {
namespace {

// Divides each channel by 255 and sets alpha to 1, so Rgb(245, 240, 230) gives about (0.96, 0.94,
// 0.90, 1). Nothing is clamped: a channel above 255 would come out above 1.
constexpr glm::vec4 Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

}  // namespace

const std::vector<GoodsLook>& GoodsLooks() {
    using S = GoodsShape;
    // The columns are name, shape, size, colour, accent. The two colours have the same type, so
    // swapping them still compiles. The middle number of the size is the stacking height: 0.24 for
    // the coffee, 0.06 for the pizza.
    static const std::vector<GoodsLook> looks = {
        {"Items/Coffee", S::Cup, {0.18f, 0.24f, 0.18f}, Rgb(245, 240, 230), Rgb(111, 78, 55)},
        {"Items/Croissant", S::Flat, {0.30f, 0.10f, 0.18f}, Rgb(222, 165, 82), Rgb(190, 120, 50)},
        {"Items/Burger", S::Flat, {0.26f, 0.18f, 0.26f}, Rgb(214, 150, 70), Rgb(110, 60, 30)},
        {"Items/Fries", S::Cup, {0.18f, 0.26f, 0.12f}, Rgb(220, 40, 40), Rgb(250, 210, 80)},
        {"Items/Pizza", S::Flat, {0.36f, 0.06f, 0.36f}, Rgb(240, 230, 210), Rgb(200, 60, 40)},
        {"Items/Lemonade", S::Cup, {0.16f, 0.28f, 0.16f}, Rgb(250, 240, 120), Rgb(120, 200, 90)},
        {"Items/Bread", S::Flat, {0.34f, 0.14f, 0.18f}, Rgb(200, 140, 70), Rgb(230, 190, 120)},
        {"Items/Cupcake", S::Cup, {0.18f, 0.20f, 0.18f}, Rgb(240, 170, 200), Rgb(250, 250, 250)},
        {"Items/IceCream", S::Cup, {0.14f, 0.30f, 0.14f}, Rgb(230, 190, 130), Rgb(255, 200, 220)},
        {"Items/Milkshake", S::Cup, {0.18f, 0.30f, 0.18f}, Rgb(250, 220, 230), Rgb(200, 60, 90)},
        {"Items/Bouquet", S::Cup, {0.22f, 0.34f, 0.22f}, Rgb(90, 170, 80), Rgb(230, 50, 80)},
        {"Items/PottedPlant", S::Box, {0.22f, 0.30f, 0.22f}, Rgb(190, 100, 60), Rgb(60, 160, 70)},
        {"Items/Book", S::Box, {0.24f, 0.08f, 0.30f}, Rgb(40, 90, 170), Rgb(240, 230, 200)},
        {"Items/Magazine", S::Flat, {0.26f, 0.04f, 0.32f}, Rgb(230, 80, 140), Rgb(250, 250, 250)},
        {"Items/TeddyBear", S::Box, {0.24f, 0.28f, 0.20f}, Rgb(160, 110, 60), Rgb(120, 80, 40)},
        {"Items/ToyCar", S::Box, {0.30f, 0.14f, 0.18f}, Rgb(220, 50, 50), Rgb(40, 40, 40)},
        {"Items/Headphones", S::Box, {0.24f, 0.16f, 0.24f}, Rgb(40, 40, 50), Rgb(80, 200, 230)},
        {"Items/Smartphone", S::Box, {0.16f, 0.04f, 0.30f}, Rgb(30, 30, 35), Rgb(90, 140, 240)},
        {"Items/TShirt", S::Flat, {0.30f, 0.06f, 0.30f}, Rgb(60, 160, 220), Rgb(250, 250, 250)},
        {"Items/Sneakers", S::Box, {0.32f, 0.14f, 0.20f}, Rgb(245, 245, 245), Rgb(230, 90, 40)},
    };
    return looks;
}

const std::vector<EnvironmentLook>& EnvironmentLooks() {
    // The columns are name, floor, wall, accent. All three colours share a type, so only their
    // order tells them apart.
    static const std::vector<EnvironmentLook> looks = {
        {"Environments/CoffeeCorner", Rgb(170, 130, 100), Rgb(235, 220, 200), Rgb(111, 78, 55)},
        {"Environments/BurgerBar", Rgb(200, 60, 50), Rgb(250, 230, 180), Rgb(250, 190, 40)},
        {"Environments/Pizzeria", Rgb(230, 225, 215), Rgb(240, 200, 150), Rgb(40, 140, 70)},
        {"Environments/Bakery", Rgb(210, 180, 140), Rgb(250, 240, 220), Rgb(190, 120, 60)},
        {"Environments/IceCreamParlour", Rgb(250, 210, 230), Rgb(220, 245, 240), Rgb(120, 200, 220)},
        {"Environments/FlowerShop", Rgb(150, 190, 120), Rgb(245, 245, 235), Rgb(230, 80, 120)},
        {"Environments/Bookstore", Rgb(120, 80, 60), Rgb(230, 215, 190), Rgb(60, 90, 150)},
        {"Environments/ToyStore", Rgb(250, 220, 90), Rgb(200, 230, 250), Rgb(230, 70, 70)},
        {"Environments/GadgetStore", Rgb(70, 75, 90), Rgb(225, 230, 240), Rgb(60, 180, 230)},
        {"Environments/Boutique", Rgb(235, 230, 235), Rgb(250, 240, 245), Rgb(40, 40, 45)},
    };
    return looks;
}

}  // namespace content
