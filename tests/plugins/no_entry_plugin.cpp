// A library without the entry point of a class library.
extern "C" __attribute__((visibility("default"))) int SomethingElse(void)
{
    return 1;
}
