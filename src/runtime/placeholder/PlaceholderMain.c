/* Placeholder of the runtime stub until the runtime host is built: a program that does nothing
   and succeeds. It carries the stub resources like the real stub will, so the resource editing
   and the compiler have a real stub to work on. The runtime host replaces it. Also the program
   of the PE test stubs. */
int main(void) { return 0; }
