/*
 * Copies the arguments into strings and returns the application's result as exit code.
 */
#include <string>
#include <vector>

#include "app/app/entry.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return quillery::app::main(args);
}
