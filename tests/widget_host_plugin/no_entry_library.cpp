// Loads like any library and exports a function, but no widget plug-in.
extern "C" int vimo_not_a_widget()
{
    return 7;
}
