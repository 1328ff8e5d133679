/* A program that does nothing and succeeds. With the stub resources it is the small stub of the
   tests (resource editing, the compiler, the attached archive); it is also the program of the
   PE test stubs. */
int main(void) { return 0; }
