// Leak reports that are not ours: fontconfig keeps its caches until the process ends, after the
// leak checker has run. Linked into every test program that lays out text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
