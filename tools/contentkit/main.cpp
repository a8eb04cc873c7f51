// contentkit <manifest folder> <data folder>: writes the placeholder data folder.
#include "tools/contentkit/ContentKit.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: contentkit <manifest folder> <data folder>\n");
        return 2;
    }
    contentkit::Manifests manifests;
    std::string error;
    if (!contentkit::ReadManifestFolder(argv[1], manifests, error) ||
        !contentkit::WriteDataFolder(manifests, argv[2], error)) {
        std::fprintf(stderr, "contentkit: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
