/*
 * Hands the arguments to PixcliMain and returns its result as exit status.
 */
#include "pixcli_main.h"

int main(int argc, char* argv[])
{
    return PixcliMain(argc, argv);
}
