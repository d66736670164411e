/*
 * Checks that "description|patterns" pairs become Qt name filters, on small strings and on the
 * Word form's picture filter.
 */
#include <gtest/gtest.h>

#include "FileFilter.h"
#include "TextRepForms.h"

TEST(FileFilter, PairsBecomeQtNameFilters) {
  // Semicolons between patterns turn into spaces and ";;" joins the pairs.
  EXPECT_EQ(ToQtNameFilters("JPEG图片|*.jpg;*.jpeg|*.gif|*.gif").toStdString(),
            "JPEG图片 (*.jpg *.jpeg);;*.gif (*.gif)");
  EXPECT_EQ(ToQtNameFilters("").toStdString(), "");
  const QStringList filters =
      ToQtNameFilters(QString::fromUtf8(TWordTextRepForm::kPictureFilter)).split(";;");
  // The constant's 18 parts make 9 pairs; a different count stops the test before the indexing
  // below.
  ASSERT_EQ(filters.size(), 9);
  // The first filter's description names *.dib and *.rle; its patterns leave them out.
  EXPECT_EQ(filters[0].toStdString(),
            "支持的格式(*.bmp;*.dib;*.rle;*.jpg;*.jpeg;*.wmf;*.tif;*.tiff;*.gif;*.emf;*.eps;*.png)"
            " (*.bmp *.jpg *.jpeg *.wmf *.tif *.tiff *.gif *.emf *.eps *.png)");
  EXPECT_EQ(filters[1].toStdString(), "Windows位图(*.bmp;*.dib;*.rle) (*.bmp *.dib *.rle)");
  EXPECT_EQ(filters[4].toStdString(), "*.tiff;*.tif (*.tiff *.tif)");
  EXPECT_EQ(filters[8].toStdString(), "*.png (*.png)");
}
