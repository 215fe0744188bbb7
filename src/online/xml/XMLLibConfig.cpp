/*
 * Sets every setting to its default. The constructor calls this, so these values are also the
 * starting values.
 */
#include "XMLLibConfig.h"

void TXMLLibConfig::Reset()
{
    CheckNames = false;
    CaseInsensitiveNames = false;
    CaseInsensitiveAttributes = false;
    AllowRootAttributes = false;
    AutoCreateAttributes = false;
    QuoteChars = QByteArray(1, '"');
    ExpandEmptyNodes = false;
    MaxHighChars = 10;
    IndentSize = 2;
    WriteDeclaration = true;
    PathSeparator = QLatin1Char('/');
    RemoveEmpty = false;
    // The adapter flags go back to the defaults of TStringAdapterOptions.
    AdapterOptions = TStringAdapterOptions();
}
