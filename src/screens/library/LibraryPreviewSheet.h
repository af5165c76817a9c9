#pragma once

#include "screens/library/LibraryServices.h"

#include <QImage>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace muralis {

// The frame both library sheets share: a light sheet of 900 × 700 (less on a
// smaller screen) with the record's name on a material strip at the top, the
// media area below it (dimmed, a picture fitted whole into it), a spinner in its
// centre while the media loads, a bottom strip the sheet fills, and the round
// close button in the top trailing corner. The button or Escape closes the sheet,
// and closing it stops whatever plays. The media is read the first time the
// sheet is shown, when the area has its size.
class LibraryPreviewSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 900;
    static constexpr int Height = 700;
    static constexpr int CloseInset = 16;
    static constexpr int CloseDiameter = 44;
    static constexpr qreal HeadlineSize = 13;
    static constexpr qreal SpinnerScale = 1.2;

    bool isLoading() const { return m_isLoading; }
    QImage previewImage() const { return m_previewImage; }
    QLabel* titleLabel() const { return m_title; }
    QWidget* mediaArea() const { return m_mediaArea; }
    QAbstractButton* closeButton() const { return m_closeButton; }

protected:
    // Builds the header with `name` (padded by `barPadding`), the media area and the spinner.
    LibraryPreviewSheet(const LibraryServices& services, const QString& name, int barPadding, QWidget* parent);
    // A material strip for the bottom of the sheet, for the sheet to fill.
    QWidget* makeBar();
    // Puts `bottomBar` under the media area and the close button over all.
    void finishFrame(QWidget* bottomBar);

    // The first showing: the media area has its size, the media can be read.
    virtual void loadMedia() = 0;
    // Stops the playing media, if any (the sheet closes).
    virtual void stopPlayback() = 0;
    // Lays out the media area's children (the spinner centred in it).
    virtual void placeMediaChildren();
    // Shows the state: the spinner while the media loads.
    virtual void updateState();
    // Whether the media area draws the picture now.
    virtual bool showsPicture() const { return true; }

    void setLoading(bool loading);
    // The decoded picture arrived: it is shown and the loading ends.
    void showPicture(const QImage& image);
    // The picture's size in device pixels for the media area (at least one pixel each way).
    QSize pictureBound() const;
    QWidget* loadingView() const { return m_loadingView; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    LibraryServices m_services;

private:
    void paintMedia();

    QVBoxLayout* m_column = nullptr;
    bool m_appeared = false;
    bool m_isLoading = true;
    QImage m_previewImage;
    QLabel* m_title = nullptr;
    QWidget* m_mediaArea = nullptr;
    QWidget* m_loadingView = nullptr;
    QAbstractButton* m_closeButton = nullptr;
};

} // namespace muralis
