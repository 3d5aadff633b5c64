// A race of the kind the program could have: a variable of its own, written
// on a thread that GLib started and read in a callback of GLib's main loop.
// Run with the thread suppressions, it must be reported: suppressions that
// named the toolkit's libraries as a whole would hide it, and with it every
// race of the program's code that runs from the main loop.
#include <glib.h>

namespace {

int unguarded = 0;

gpointer write_on_toolkit_thread(gpointer) {
    unguarded = 1;
    return nullptr;
}

gboolean read_in_main_loop(gpointer loop) {
    // Most likely after the write, but not ordered with it.
    g_usleep(100 * 1000);
    const volatile int seen = unguarded;
    static_cast<void>(seen);
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main() {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GThread* thread = g_thread_new("canary", write_on_toolkit_thread, nullptr);
    g_idle_add(read_in_main_loop, loop);
    g_main_loop_run(loop);
    g_thread_join(thread);
    g_main_loop_unref(loop);
    return 0;
}
