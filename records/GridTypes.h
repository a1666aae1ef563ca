#pragma once
// The floor simulation's enumerations. Layout and save texts store them as their integer values,
// so the numbers below are part of those formats and must never be renumbered.
#include <cstdint>

// What actors do at an action slot. Values 6 to 11 are layout kinds the simulation does not act on.
enum class ActionType : std::int32_t {
    Empty = 0,
    CustomerActorRequest = 1,  // the desk slot where the customer being served stands and orders
    EmployeeDeliver = 2,
    EmployeeGreet = 3,
    EmployeeRequest = 4,
    EmployeeSupply = 5,
    EmployeeSupplyActionNode = 6,
    EmployeeDeliverActionNode = 7,
    ForkliftEmployeeSupplyActionNode = 8,
    ForkliftDeliverActionNode = 9,
    TruckArriveWithHelperNode = 10,
    EmployeePackagingActionNode = 11,
    CustomerActorQueue = 12,  // a customer's queue slot at a desk
};
inline constexpr std::int32_t kActionTypeCount = 13;

// The kind of a layout entry.
enum class GridObjectType : std::int32_t {
    GridObject = 0,        // a placed object or an empty cell; sets the cell's walkability
    Employee = 1,          // start cell of one employee (the n-th entry is employee n's)
    ForkliftEmployee = 2,  // not acted on
    CustomerEnter = 3,     // where customers appear (the first such entry counts)
    CustomerExit = 4,      // not acted on
};
inline constexpr std::int32_t kGridObjectTypeCount = 5;

// Facing of a grid object; each value stands for a fixed turn about the vertical axis.
enum class Direction : std::int32_t {
    Up = 0,     // 180 degrees
    Right = 1,  // 90 degrees
    Down = 2,   // 0 degrees
    Left = 3,   // 270 degrees
};
inline constexpr std::int32_t kDirectionCount = 4;

// The turn about the vertical axis, in degrees, that a grid object facing `direction` gets.
constexpr float DirectionDegrees(Direction direction) {
    switch (direction) {
        case Direction::Up: return 180.0f;
        case Direction::Right: return 90.0f;
        case Direction::Down: return 0.0f;
        case Direction::Left: return 270.0f;
    }
    return 0.0f;
}
