/* The smallest host: hands its arguments to the library as one command string. */
#include <stdlib.h>
#include <string.h>
#include <vorkel/vorkel.h>

int main(int argc, char** argv) {
  size_t size = 1;
  for (int i = 1; i < argc; ++i) size += strlen(argv[i]) + 1;
  char* command = calloc(size, 1);
  if (!command) return EXIT_FAILURE;
  for (int i = 1; i < argc; ++i) strcat(strcat(command, " "), argv[i]);

  const int result = Vorkellut(command);
  free(command);
  return -result;
}
