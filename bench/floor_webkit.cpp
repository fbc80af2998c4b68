// The floor of the compatibility-engine figures: bare QWebView tabs.
// Usage: bench_floor_webkit URL [count]
#include "floor_program.h"

#include <QWebView>

int main(int argc, char **argv)
{
    return RunFloor<QWebView>(argc, argv);
}
