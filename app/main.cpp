#include <X11/Xlib.h>

int main() {
    XInitThreads();
    return 0;
}
