/*
 * Maps ID3v2.2 three-letter frame identifiers to their ID3v2.3 four-letter ones through a fixed
 * table. It also converts PIC bodies to the APIC layout by turning the three-byte image format
 * into a MIME type followed by a zero byte.
 */
#include "ID3v22Frames.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ID3v22Frames {
namespace {

// Every frame of the ID3v2.2 standard with an ID3v2.3 successor of the same body layout, and the
// sort-order, compilation, movement and grouping frames other writers put into ID3v2.2 tags.
constexpr std::array<std::pair<const char *, const char *>, 70> Successors = {{
    {"BUF", "RBUF"},
    {"CNT", "PCNT"},
    {"COM", "COMM"},
    {"CRA", "AENC"},
    {"ETC", "ETCO"},
    {"EQU", "EQUA"},
    {"GEO", "GEOB"},
    {"IPL", "IPLS"},
    {"MCI", "MCDI"},
    {"MLL", "MLLT"},
    {"PIC", "APIC"},
    {"POP", "POPM"},
    {"REV", "RVRB"},
    {"RVA", "RVAD"},
    {"SLT", "SYLT"},
    {"STC", "SYTC"},
    {"TAL", "TALB"},
    {"TBP", "TBPM"},
    {"TCM", "TCOM"},
    {"TCO", "TCON"},
    {"TCR", "TCOP"},
    {"TDA", "TDAT"},
    {"TDY", "TDLY"},
    {"TEN", "TENC"},
    {"TFT", "TFLT"},
    {"TIM", "TIME"},
    {"TKE", "TKEY"},
    {"TLA", "TLAN"},
    {"TLE", "TLEN"},
    {"TMT", "TMED"},
    {"TOA", "TOPE"},
    {"TOF", "TOFN"},
    {"TOL", "TOLY"},
    {"TOR", "TORY"},
    {"TOT", "TOAL"},
    {"TP1", "TPE1"},
    {"TP2", "TPE2"},
    {"TP3", "TPE3"},
    {"TP4", "TPE4"},
    {"TPA", "TPOS"},
    {"TPB", "TPUB"},
    {"TRC", "TSRC"},
    {"TRD", "TRDA"},
    {"TRK", "TRCK"},
    {"TSI", "TSIZ"},
    {"TSS", "TSSE"},
    {"TT1", "TIT1"},
    {"TT2", "TIT2"},
    {"TT3", "TIT3"},
    {"TXT", "TEXT"},
    {"TXX", "TXXX"},
    {"TYE", "TYER"},
    {"UFI", "UFID"},
    {"ULT", "USLT"},
    {"WAF", "WOAF"},
    {"WAR", "WOAR"},
    {"WAS", "WOAS"},
    {"WCM", "WCOM"},
    {"WCP", "WCOP"},
    {"WPB", "WPUB"},
    {"WXX", "WXXX"},
    {"TCP", "TCMP"},
    {"TST", "TSOT"},
    {"TSA", "TSOA"},
    {"TSP", "TSOP"},
    {"TS2", "TSO2"},
    {"TSC", "TSOC"},
    {"MVN", "MVNM"},
    {"MVI", "MVIN"},
    {"GP1", "GRP1"},
}};

} // namespace

std::optional<QByteArray> successorOf(QByteArrayView id)
{
    // Linear search comparing contents. An identifier not in the table, including any four-byte
    // one, gives nothing.
    const auto found = std::find_if(Successors.begin(), Successors.end(),
        [id](const std::pair<const char *, const char *> &entry) { return id == entry.first; });
    if (found == Successors.end())
        return std::nullopt;
    return QByteArray(found->second);
}

QByteArray mimeTypeOf(QByteArrayView imageFormat)
{
    // "JP\0" becomes "JP" and then "image/jp". "jpg" matches as "JPG" and gives "image/jpeg". A
    // format that is all blanks gives "image/".
    QByteArray format = imageFormat.toByteArray();
    // The format is three bytes; a writer that used fewer filled up with zeros or blanks.
    while (!format.isEmpty() && (format.endsWith('\0') || format.endsWith(' ')))
        format.chop(1);
    const QByteArray upper = format.toUpper();
    if (upper == "JPG")
        return "image/jpeg";
    if (upper == "PNG")
        return "image/png";
    return "image/" + format.toLower();
}

QByteArray pictureBodyAsApic(QByteArrayView body)
{
    // Fewer than four bytes leaves no room for the encoding byte plus a three-byte format.
    if (body.size() < 4)
        return body.toByteArray();
    // The encoding byte is kept, the three format bytes become the MIME type and its terminating
    // zero, and everything from the picture type on is copied. A JPG body grows by 8 bytes, from 3
    // format bytes to "image/jpeg" plus a zero.
    QByteArray apic = body.first(1).toByteArray();
    apic += mimeTypeOf(body.sliced(1, 3));
    apic += '\0';
    apic += body.sliced(4);
    return apic;
}

} // namespace ID3v22Frames
