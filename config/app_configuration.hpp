// What the program fixes about itself when it is built: its identity and its one window.
// Changing any value here means building the program again.
#pragma once

#include <string_view>

namespace zarvo {

struct WindowConfiguration {
    std::string_view label;
    std::string_view title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool center = false;
    bool maximized = false;
    bool resizable = false;
};

struct AppConfiguration {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view description;
    // The page origin; local storage belongs to it, so it never changes between builds.
    std::string_view origin;
    WindowConfiguration main_window;
};

inline constexpr AppConfiguration app_configuration{
    .product_name = "Zarvo",
    .version = "0.1.3",
    .identifier = "com.lorvexa.app",
    .description = "Front desk and back office of a fitness club",
    .origin = "zarvo://app",
    .main_window =
        {
            .label = "main",
            .title = "Kestrum",
            .width = 1366,
            .height = 820,
            .min_width = 1100,
            .min_height = 680,
            .center = true,
            .maximized = true,
            .resizable = true,
        },
};

// Assembled at start-up on its own thread; a value of constants that cannot fail to build.
inline AppConfiguration build_app_configuration() { return app_configuration; }

}  // namespace zarvo
