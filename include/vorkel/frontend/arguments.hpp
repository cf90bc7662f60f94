#pragma once

// Argument vectors. Those made here are null when memory runs out, and are released by freeArgv.
namespace vorkel {

// "Vorkellut" and the words of the command, which only blanks separate. No null entry ends them.
// The command is only read.
void splitString(char* command, int& argc, char**& argv);
// Copies of the `count` texts that follow, each in a buffer of 30 bytes or, if it is longer, of its
// length.
char** allocateArgv(int count, ...);
void freeArgv(int argc, char** argv);

// For command-line tools. Each takes the value argv[2] of the option argv[1] and moves on by two;
// if the value is missing or no number, it ends the process with status 25.
int ParseInt(int& argc, char**& argv);
double ParseDouble(int& argc, char**& argv);
char* ParseString(int& argc, char**& argv);

void PrintUsage(const char* program);

}  // namespace vorkel
