#pragma once

#include "platform/Exceptions.h"

// The exceptions of the XML library. Messages are fixed English texts; those that quote "Line"
// give the line of the document being read (see XMLCurrentLine).

class EXMLLibException : public Exception
{
public:
    using Exception::Exception;
};

class EXMLInvalidOperation : public EXMLLibException
{
public:
    using EXMLLibException::EXMLLibException;
};

class EXMLNodeNotFound : public EXMLLibException
{
public:
    using EXMLLibException::EXMLLibException;
};

class EXMLNodeNameInvalid : public EXMLLibException
{
public:
    using EXMLLibException::EXMLLibException;
};

class EXMLNodeIsAlreadyInStructure : public EXMLLibException
{
public:
    using EXMLLibException::EXMLLibException;
};

class EXMLNodeAttrNameExists : public EXMLLibException
{
public:
    using EXMLLibException::EXMLLibException;
};

class EXMLNodeAttrNameInvalid : public EXMLLibException
{
public:
    using EXMLLibException::EXMLLibException;
};

class EXMLInvalidFile : public EXMLLibException
{
public:
    using EXMLLibException::EXMLLibException;
};

class EXMLInvalidComment : public EXMLLibException
{
public:
    using EXMLLibException::EXMLLibException;
};

// An index outside a list.
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// The line of the document being read: set to 1 when a document load starts and counted up for
// every line feed read. Each thread has its own, so loads on two threads do not mix their lines.
int &XMLCurrentLine();
