#pragma once

#include "remote/remote_card_model.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace vimo {

class Appearance;

// The card's back while a pairing code is open: the code, its QR image, the countdown and
// "Cancel". Without a code it is empty. The QR image is made once per code.
class RemoteCardBack final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kQRSide = 120;
    static constexpr qreal kQRPadding = 8;

    explicit RemoteCardBack(Appearance& appearance, QWidget* parent = nullptr);

    void setModel(const RemoteCardModel& model);
    // The countdown's moment; only its text changes.
    void setNow(TimePoint now);

    // Where the QR image is drawn (inside its white tile); empty when there is none.
    QRectF qrRect() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* codeLabel() const { return m_code; }
    quint64 qrImagesMade() const { return m_qrImagesMade; }
    std::optional<QString> countdownText() const { return m_model.countdownText(m_now); }

Q_SIGNALS:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout {
        QRectF code;
        QRectF tile; // the white tile around the QR image
        QRectF countdown;
        QRectF cancel;
    };
    Layout currentLayout() const;
    void place();

    Appearance& m_appearance;
    RemoteCardModel m_model{RemoteCardInputs{}};
    TimePoint m_now = 0;
    std::optional<QString> m_qrText;
    std::optional<QImage> m_qr;
    quint64 m_qrImagesMade = 0;
    QLabel* m_code;        // a child: selectable, drawn invisibly over the painted code
    QPushButton* m_cancel; // a child
};

} // namespace vimo
