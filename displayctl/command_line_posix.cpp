/*
 * Takes the arguments from argv, whose bytes carry no declared encoding.
 */
#include "command_line.h"

QStringList programArguments(int argc, char **argv)
{
    return argumentsFromBytes(argc, argv);
}
