// zarvo: the desktop program. It takes no options; `--automation` exists for the
// desktop test alone, which drives the real program through WebKitWebDriver.
#include <gtk/gtk.h>
#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app_configuration.hpp"
#include "shell/desktop_shell.hpp"
#include "shell/fatal.hpp"
#include "shell/page_part.hpp"
#include "shell/startup_trace.hpp"

namespace {

constexpr std::size_t startup_stack_size = 8 * 1024 * 1024;

struct ConfigurationJob {
    std::optional<zarvo::AppConfiguration> configuration;
};

void* build_configuration(void* data) {
    auto* job = static_cast<ConfigurationJob*>(data);
    try {
        job->configuration = zarvo::build_app_configuration();
    } catch (...) {
        // Reported by the waiting thread.
    }
    return nullptr;
}

// The configuration is assembled on a thread of its own with a roomy stack, and the
// program waits for it before anything else starts.
zarvo::AppConfiguration build_configuration_on_startup_thread() {
    ConfigurationJob job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, startup_stack_size);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, build_configuration, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) zarvo::fatal_stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    pthread_join(thread, nullptr);
    if (!job.configuration) zarvo::fatal_stop("building the generated configuration failed");
    return *job.configuration;
}

}  // namespace

int main(int argc, char** argv) {
    zarvo::shell::ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") options.automation = true;
    }
    zarvo::shell::report_startup_step("main");
    const zarvo::AppConfiguration configuration = build_configuration_on_startup_thread();
    zarvo::shell::report_startup_step("configuration-built");
    // The window draws without OpenGL (the web view composites nothing on the graphics card, see
    // make_settings): without this GTK loads the system's whole OpenGL driver at start-up only to
    // choose a visual for it, a few hundred milliseconds before the window can appear.
    g_setenv("GDK_GL", "disable", FALSE);
    if (!gtk_init_check(nullptr, nullptr)) {
        zarvo::fatal_stop("error while running the application: cannot open the display");
    }
    zarvo::shell::report_startup_step("gtk-initialised");
    // A program without its part in the web process cannot show its big lists: a fault of the
    // installation, said at once rather than at the first big screen.
    zarvo::shell::require_page_part(options.automation);
    return zarvo::shell::run_desktop(configuration, options);
}
