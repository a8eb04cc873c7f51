// A library without the editor's entry point.
extern "C" __attribute__((visibility("default"))) int NotTheEditor()
{
    return 1;
}
