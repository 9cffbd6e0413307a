#include <cstdio>

int main(int, char**) {
  std::puts("Tavolin: the editor window is not built yet.");
  return 0;
}
