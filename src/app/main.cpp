// The program's entry: the whole start-up lives in the shell.
#include "shell/startup_sequence.h"

int main(int argc, char** argv) {
    return run_application(argc, argv);
}
