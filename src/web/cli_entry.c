/* The JavaScript module's way into mirvo-cli: its main, run once per fresh instance, with the
   output flushed before the caller reads it. C, because C++ may not call main. */
#include <stdio.h>

int main(int argc, char** argv);

__attribute__((used)) int mirvo_run(int argc, char** argv) {
    const int status = main(argc, argv);
    fflush(stdout);
    fflush(stderr);
    return status;
}
