#pragma once
// TTMAProp: the signal properties panel, an embeddable frame that shows
// everything known about one signal: identity and place in the structure,
// reactions with their sounds, archive flags and derived signals, scale,
// current value and quality, hardware, telecontrol and indicator
// addresses, metrology data, the formula of a calculated signal, the
// control points of a link-state signal and the passport of a power
// transformer.
//
// Using it from a host:
//
//     auto *prop = new sig::TTMAProp(area);
//     prop->setHostMode();              // hides the button row, disables
//                                       // "Добавить параметр" and the transformer data
//     prop->LoadLookups();              // at every rebuild of the host's tree
//     prop->LoadSignal(tma, SessionUser().TabNum);
//
// Values typed into the fields are checked and recomputed but never
// written. The panel writes only through its immediate actions, each of
// which commits its own statements and nothing else: the connection
// buttons "+", "-", "^", the transformer data switch, the hand-input
// window and the kind groups of formula operands.
//
// The hand-input window is supplied by its own module through
// setHandInputOpener(); until one is set "Дополнительно >>" stays disabled.
// The address "..." buttons open the address window (EditAddress of
// signals/win_iecaddress.h) unless another editor is set.

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace sig {

class TFCheckTree;
class TF_NewObj;
class TFormulaPage;
enum class SignalClass;

class TTMAProp : public QWidget
{
    Q_OBJECT
public:
    explicit TTMAProp(QWidget *parent = nullptr);
    ~TTMAProp() override;

    // ---- the host's calls
    void LoadLookups();
    // Fills the panel for one signal; false when the TMA is empty or the
    // signal is missing (the panel stays as it was).
    bool LoadSignal(const QString &tma, int tabNumber);
    // Hides the bottom button row, disables "Добавить параметр" and the
    // transformer data area (the selection dialog's rules).
    void setHostMode();

    // The hand-input window: called with the TMA, the integration source
    // shown in "Интегрируется по" and the current hand-input mode; returns
    // the mode in force when it closes.
    using HandInputOpener
        = std::function<int(QWidget *parent, const QString &tma, const QString &integralSource, int mode)>;
    void setHandInputOpener(HandInputOpener opener);
    // The opener every panel created from now on starts with (the module
    // of the hand-input window sets it at start-up).
    static void setDefaultHandInputOpener(HandInputOpener opener);

    // The address window: given the field's text, whether it is a
    // telecontrol address, the TMA and the caption line; returns true and
    // the new text when the operator pressed "Установить".
    using AddressEditor = std::function<bool(QWidget *parent,
                                             const QString &address,
                                             bool telecontrol,
                                             const QString &tma,
                                             const QString &caption,
                                             QString *result)>;
    void setAddressEditor(AddressEditor editor);

    // ---- state
    QString tma() const { return m_tma; }
    SignalClass signalClass() const { return m_class; }
    int tabNumber() const { return m_tabNumber; }
    int handMode() const { return m_handMode; }
    double nonUpdateDays() const { return m_interval; }
    qint64 connectionId() const { return m_connectionId; }
    QString selectedObjectCode() const;
    QString selectedConnectionName() const;

    // ---- controls (names as the design gives them)
    QTabWidget *pcProp = nullptr;
    QWidget *tsCommon = nullptr, *tsPassport = nullptr, *tsHard = nullptr, *tsLink = nullptr, *tsMetrology = nullptr,
            *tsFormula = nullptr, *tsTrans = nullptr;

    QLineEdit *EdTMA = nullptr;             // "Адрес :"
    QLineEdit *EdName = nullptr;            // "Имя :"
    QComboBox *CBObject = nullptr;          // "Объект :"
    QComboBox *CBCP = nullptr;              // "КП :"
    QComboBox *CBConnect = nullptr;         // "Присоед:"
    QToolButton *SBAddConnect = nullptr;    // "+"
    QToolButton *SBDelConnect = nullptr;    // "-"
    QToolButton *SBEditConnect = nullptr;   // "^"
    QComboBox *CBKind = nullptr;            // "Вид :"
    QLineEdit *EdValue = nullptr;           // "Значение :"
    QLineEdit *EdLastChange = nullptr;      // "Последн. изменение :"
    QLineEdit *EdQuant = nullptr;           // "Квант :"
    QLabel *LbQuality = nullptr;            // "Не достоверно"
    QLabel *LbOutOfRange = nullptr;         // "За допуском"
    QLabel *LbService = nullptr;            // "Необходимо техобслуживание"
    QPlainTextEdit *MemoPassport = nullptr; // "Примечания :"

    QComboBox *CBOn = nullptr;  // "Реакция на начало события :"
    QComboBox *CBOff = nullptr; // "Реакция на конец события :"
    QToolButton *BPlayOn = nullptr, *BStopOn = nullptr, *BRecOn = nullptr;
    QToolButton *BPlayOff = nullptr, *BStopOff = nullptr, *BRecOff = nullptr;

    QGroupBox *GBArchive = nullptr;    // archive flags and information
    QCheckBox *CBWriting = nullptr;    // "Ретроспективу"
    QCheckBox *CBHour = nullptr;       // "Раз в час"
    QCheckBox *CBDay = nullptr;        // "Раз в сутки"
    QCheckBox *CBDetail = nullptr;     // "Мгнв. архив"
    QCheckBox *CBCount = nullptr;      // "Усреднять"
    QCheckBox *CBIntegral = nullptr;   // "Интегрировать"
    QCheckBox *CBDifferenc = nullptr;  // "Дифференцир."
    QCheckBox *CBHand = nullptr;       // "Ручной ввод"
    QPushButton *BHandInput = nullptr; // "Дополнительно >>"
    QLabel *LbDiff = nullptr, *LbIntegral = nullptr, *LbAverage = nullptr;
    QLineEdit *EdDiff = nullptr;     // "Дифференцир. по"
    QLineEdit *EdIntegral = nullptr; // "Интегрируется по"
    QLineEdit *EdAverage = nullptr;  // "Усредняется   по"
    QLabel *LbDepth = nullptr;
    QSpinBox *SEDepth = nullptr; // "Количество отсчетов:"

    QGroupBox *GBScale = nullptr;
    QLabel *LbHard = nullptr, *LbSoft = nullptr, *LbTolerance = nullptr, *LbPrice = nullptr, *LbOffset = nullptr;
    QLineEdit *EdHardMin = nullptr, *EdHardMax = nullptr; // "Квант шкала :"
    QLineEdit *EdSoftMin = nullptr, *EdSoftMax = nullptr; // "Физ шкала :"
    QLineEdit *EdUMin = nullptr, *EdUMax = nullptr;       // "Допуск :"
    QLineEdit *EdPrice = nullptr;                         // "Цена :"
    QLineEdit *EdOffset = nullptr;                        // "Смещен :"
    QLineEdit *EdDelta = nullptr;                         // insensitivity time, ms
    QLineEdit *EdDays = nullptr;                          // non-update days
    QLineEdit *EdTime = nullptr;                          // non-update time

    QGroupBox *GBShema = nullptr; // "Состояние в нормальной схеме :"
    QRadioButton *RBUndefined = nullptr, *RBOn = nullptr, *RBOff = nullptr;
    QLabel *LbShema = nullptr;
    QLineEdit *EdMaxOnOff = nullptr;   // "Количество срабатываний :"
    QLineEdit *EdCountOnOff = nullptr; // "Количество срабатываний  на отказ :"

    QTableWidget *GridPassport = nullptr; // page "Паспорт"

    QLineEdit *EdHardAddr = nullptr; // "Адрес аппаратуры :"
    QComboBox *CBFormHard = nullptr;
    QComboBox *CBFormQuality = nullptr; // hidden
    QToolButton *BHardAddr = nullptr;
    QLineEdit *EdTU = nullptr; // "Адрес ТУ:"
    QToolButton *BTUAddr = nullptr;
    QLineEdit *EdIndicator = nullptr; // "Адрес индикатора :"
    QComboBox *CBFormInd = nullptr;
    QLineEdit *EdIndicatorOut = nullptr;              // "Адрес упр. индик. :"
    QLineEdit *EdRetr1 = nullptr, *EdRetr2 = nullptr; // "Адрес ретрансляции"
    QToolButton *BRetr1 = nullptr, *BRetr2 = nullptr;
    QLineEdit *EdRetrSoftMin = nullptr, *EdRetrSoftMax = nullptr; // "Физ шкала :"
    QLineEdit *EdRetrHardMin = nullptr, *EdRetrHardMax = nullptr; // "Квант шкала:"

    TFCheckTree *CheckTree = nullptr; // page "Связь с КП"

    QLineEdit *EdDateBegin = nullptr; // "Дата установки (дд.мм.гггг) :"
    QLineEdit *EdDateEnd = nullptr;   // "Дата поверки (дд.мм.гггг) :"
    QLineEdit *EdLife = nullptr;      // "Должен проработать (дд.мм.гг) :"

    TFormulaPage *FormulaPage = nullptr; // page "Составляющие"

    QCheckBox *CBTrans = nullptr; // "Хранить дополнительную информацию"
    QFrame *PnTrans = nullptr;    // the transformer data area
    QStringList transColumns;     // TRANS column of each field of PnTrans
    QList<QLineEdit *> transFields;

    QFrame *PnButtons = nullptr;
    QPushButton *BSave = nullptr, *BRefresh = nullptr, *BExit = nullptr, *BSave2 = nullptr;

    // ---- the panel's handlers (public so that hosts and tests can drive them)
    void scaleFieldExit(QLineEdit *field);
    void priceOffsetExit(QLineEdit *field);
    void toleranceExit(QLineEdit *field);
    bool intervalExit();
    void countersExit();
    bool dateBeginExit();
    bool dateEndExit();
    void lifeExit();
    void CBObjectChange();
    void CBKindChange();
    void reactionChange(QComboBox *box);
    void SBAddConnectClick();
    void SBDelConnectClick();
    void SBEditConnectClick();
    void playClick(QComboBox *box);
    void stopClick();
    void CBTransClick();
    void BHandInputClick();
    void addressClick(QLineEdit *field, bool telecontrol);
    void ReloadConnections();
    TF_NewObj *newObjDialog();

Q_SIGNALS:
    void signalLoaded(const QString &tma);

private:
    static HandInputOpener &defaultHandInput();
    QWidget *buildCommonPage();
    QWidget *buildHardPage();
    QWidget *buildMetrologyPage();
    QWidget *buildTransPage();
    QFrame *buildButtons();
    void connectHandlers();
    void clearFields();
    void applyCaptions();
    void applyVisibility(const QString &kindCode);
    bool loadMainRow();
    void loadAddresses();
    void loadDerived();
    void loadByClass();
    void loadLinkPage();
    void loadTransformer();
    void showHandMode();
    void reloadValue();
    void updateSoundButtons(QComboBox *box);
    void updateServiceLabel();
    void fillLookup(QComboBox *box, const QStringList &entries);
    void selectLookupCode(QComboBox *box, const QString &code);
    QString comboCode(QComboBox *box) const;
    bool connectionDialog(const QString &name, QString *typed);
    void markRed(QLineEdit *field, bool red);

    QString m_tma;
    SignalClass m_class;
    int m_tabNumber = 0;
    int m_handMode = 0;
    double m_interval = 0;
    qint64 m_connectionId = -1;
    bool m_lookupsCreated = false;
    bool m_loading = false;
    bool m_transHasRow = false;
    QByteArray m_sound;
    QPointer<TF_NewObj> m_newObj;
    HandInputOpener m_handInput;
    AddressEditor m_addressEditor;
    QString m_signalName;
};

} // namespace sig
