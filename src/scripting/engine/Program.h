#pragma once

#include "CallNodes.h"
#include "Types.h"

#include <QHash>

#include <memory>
#include <vector>

// A compiled script: its types, routines, main block and what it needs from the host.
namespace Script {

struct Program
{
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    QHash<QString, ClassInfo *> classByName; // lower-case names
    std::vector<std::unique_ptr<ScriptRoutine>> routines;
    std::vector<std::unique_ptr<HostRoutine>> hostRoutines;
    StmtPtr main;
    int globalCount = 0;

    struct HostVariable
    {
        QString name;
        int slot = 0;
        const Type *type = nullptr;
    };
    std::vector<HostVariable> hostVariables;

    // Host routines and members the script uses: each must be bound before the script runs.
    struct Use
    {
        QString name; // "ShowMessage", "TStringList.Add"
        QString key; // routine binding key; empty for members
        const ClassInfo *cls = nullptr; // the static class a member is used on
        const MemberInfo *member = nullptr;
        bool setter = false;
        int row = 0, col = 0;
    };
    std::vector<Use> uses;

    const ClassInfo *findClass(const QString &name) const { return classByName.value(name.toLower()); }
};

} // namespace Script
