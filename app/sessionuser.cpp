/*
 * Keeps the rights and details of the logged-in user in one function-local static and answers
 * right checks from it. Rights are set code by code with SetRight; ApplyRestriction has to run
 * after them, since it only clears flags already set.
 */
#include "app/sessionuser.h"

#include "app/oraclebase.h"
#include "platform/ui/prompt.h"

bool TSessionUser::HasRight(int code) const
{
    switch (code) {
    case RightHandValueAnalog: return Right10;
    case RightHandValueDiscrete: return Right11;
    case RightConfiguration: return Right14;
    case RightRestricted: return Right24;
    case RightSaveReportSettings: return Right26;
    default: return false;
    }
}

void TSessionUser::SetRight(int code)
{
    switch (code) {
    case RightHandValueAnalog: Right10 = true; break;
    case RightHandValueDiscrete: Right11 = true; break;
    case RightConfiguration: Right14 = true; break;
    case RightRestricted: Right24 = true; break;
    case RightSaveReportSettings: Right26 = true; break;
    default: break;
    }
}

void TSessionUser::ClearRights()
{
    Right10 = Right11 = Right14 = Right24 = Right26 = false;
}

void TSessionUser::ApplyRestriction()
{
    if (!Right24)
        return;
    Right10 = false;
    Right11 = false;
    Right26 = false;
}

// Assigning a default-constructed value resets every field, the rights included.
void TSessionUser::Clear()
{
    *this = TSessionUser();
}

TSessionUser &SessionUser()
{
    static TSessionUser user;
    return user;
}

bool CheckRightAtWrite(QWidget *parent, int right)
{
    if (SessionUser().HasRight(right))
        return true;
    ui::message(parent, QStringLiteral("Предупреждение"), MsgNoWriteRight, ui::Icon::Warning, ui::Ok, ui::Ok);
    return false;
}

bool ConfigurationEditable()
{
    // WriteEnabled is read at each call, so the answer follows the session flag as it changes.
    return SessionUser().HasRight(RightConfiguration) && WriteEnabled;
}
