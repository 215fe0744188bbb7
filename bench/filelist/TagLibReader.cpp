// The TagLib yardstick of the folder-loading benchmark: reads the common fields and the audio
// properties of every audio file of a tree through TagLib::FileRef, as a tag editor built on TagLib
// would when it opens a folder. Prints how many files had a title.
// Usage: filelist_taglib DIR
#include "AudioFiles.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: filelist_taglib DIR\n");
        return 2;
    }
    int titled = 0;
    unsigned long checksum = 0;
    for (const std::string &path : FileListBench::audioFiles(argv[1])) {
        TagLib::FileRef file(path.c_str());
        if (file.isNull())
            continue;
        const TagLib::Tag *tag = file.tag();
        // FileRef gives the ID3v2 chunk of a WAV file; its INFO entries are a tag of their own.
        if (auto *wave = dynamic_cast<TagLib::RIFF::WAV::File *>(file.file()); wave && wave->hasInfoTag())
            tag = wave->InfoTag();
        if (tag) {
            const TagLib::String title = tag->title();
            if (!title.isEmpty())
                ++titled;
            checksum += title.size() + tag->artist().size() + tag->album().size() + tag->genre().size()
                + tag->comment().size() + tag->year() + tag->track();
        }
        if (const TagLib::AudioProperties *properties = file.audioProperties())
            checksum += unsigned(properties->lengthInMilliseconds() + properties->bitrate() + properties->sampleRate()
                + properties->channels());
    }
    std::printf("%d %lu\n", titled, checksum);
    return 0;
}
