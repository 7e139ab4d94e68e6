#pragma once
// The user of this run, filled by a successful login and read by every
// window that applies rights.

#include <QtCore/QString>

// Right codes of USER_G_P.USER_PROP that this client applies.
enum UserRight {
    RightHandValueAnalog = 10,    // hand values of signals of classes 1, 2, 4..8
    RightHandValueDiscrete = 11,  // hand values of signals of classes 0 and 9
    RightConfiguration = 14,      // every editing command
    RightRestricted = 24,         // no signal list; takes 10, 11 and 26 away
    RightSaveReportSettings = 26, // report window "Сохранить"
};

struct TSessionUser {
    qint32 TabNum = 0;
    QString Name;        // login name
    QString AllName;     // full name, printed on reports
    QString GroupId;
    qint32 Shema = 0;
    bool BMMessage = false;
    bool BMGoToMessage = false;
    bool BMRegl = false;
    bool BMSound = false;
    bool BMChWind = false;
    bool BMZklTop = false;
    qint32 ActionId = 0; // USER_GROUP.ACTIONID of the group

    // Right flags; all false before login.
    bool Right10 = false;
    bool Right11 = false;
    bool Right14 = false;
    bool Right24 = false;
    bool Right26 = false;

    bool HasRight(int code) const;
    void SetRight(int code);      // codes other than 10, 11, 14, 24, 26 are ignored
    void ClearRights();
    // Code 24 restricts: rights 10, 11 and 26 go, 14 stays as granted.
    void ApplyRestriction();
    void Clear();                 // back to "nobody logged in"
};

// The process-wide session user.
TSessionUser &SessionUser();

class QWidget;

// The check at the write itself (a disabled button is not enough): true
// when the session user holds the right; otherwise the warning
// MsgNoWriteRight is shown through the prompt service and false returned.
bool CheckRightAtWrite(QWidget *parent, int right = RightConfiguration);
inline const QString MsgNoWriteRight = QStringLiteral("Недостаточно прав: изменения не выполнены.");
// Whether configuration may be changed now: the session user holds the
// configuration right (14) and the server accepts writes (not read-only
// operation). Every command that writes configuration is enabled, and
// runs, only when this is true.
bool ConfigurationEditable();
