/* Added to the default linker script of the panel binary (CMakeLists.txt): gathers code and data that
 * start-up never touches in sections of their own, ahead of the rest. The kernel maps a file's pages in
 * blocks around each page a process touches, so code that never runs but sits between code that does
 * still ends up resident; kept apart, and ending on a block boundary, it stays on disk until it is
 * needed.
 *
 * Cold here: FreeType's modules beyond the TrueType driver, the sfnt loader and the smooth renderer
 * (added only when a font file is opened) and their zlib and brotli decoders; the
 * settings editor and its text fields; the C++ runtime's demangler. Their start-up code (.text.startup,
 * static constructors) stays with the rest, since it runs at every start. */
SECTIONS
{
  .text.cold ALIGN(CONSTANT (MAXPAGESIZE)) :
  {
    *libfreetype.a:ftbbox.o(.text .text.unlikely)
    *libfreetype.a:ftbdf.o(.text .text.unlikely)
    *libfreetype.a:ftcid.o(.text .text.unlikely)
    *libfreetype.a:ftfstype.o(.text .text.unlikely)
    *libfreetype.a:ftgasp.o(.text .text.unlikely)
    *libfreetype.a:ftgxval.o(.text .text.unlikely)
    *libfreetype.a:ftmm.o(.text .text.unlikely)
    *libfreetype.a:ftotval.o(.text .text.unlikely)
    *libfreetype.a:ftpatent.o(.text .text.unlikely)
    *libfreetype.a:ftpfr.o(.text .text.unlikely)
    *libfreetype.a:ftstroke.o(.text .text.unlikely)
    *libfreetype.a:ftsynth.o(.text .text.unlikely)
    *libfreetype.a:fttype1.o(.text .text.unlikely)
    *libfreetype.a:ftwinfnt.o(.text .text.unlikely)
    *libfreetype.a:type1.o(.text .text.unlikely)
    *libfreetype.a:cff.o(.text .text.unlikely)
    *libfreetype.a:type1cid.o(.text .text.unlikely)
    *libfreetype.a:pfr.o(.text .text.unlikely)
    *libfreetype.a:type42.o(.text .text.unlikely)
    *libfreetype.a:winfnt.o(.text .text.unlikely)
    *libfreetype.a:pcf.o(.text .text.unlikely)
    *libfreetype.a:bdf.o(.text .text.unlikely)
    *libfreetype.a:autofit.o(.text .text.unlikely)
    *libfreetype.a:pshinter.o(.text .text.unlikely)
    *libfreetype.a:raster.o(.text .text.unlikely)
    *libfreetype.a:svg.o(.text .text.unlikely)
    *libfreetype.a:sdf.o(.text .text.unlikely)
    *libfreetype.a:ftcache.o(.text .text.unlikely)
    *libfreetype.a:gxvalid.o(.text .text.unlikely)
    *libfreetype.a:ftgzip.o(.text .text.unlikely)
    *libfreetype.a:ftlzw.o(.text .text.unlikely)
    *libfreetype.a:ftbzip2.o(.text .text.unlikely)
    *libfreetype.a:otvalid.o(.text .text.unlikely)
    *libfreetype.a:psaux.o(.text .text.unlikely)
    *libfreetype.a:psnames.o(.text .text.unlikely)
    *libfreetype.a:dlg.o(.text .text.unlikely)
    *libz.a:*(.text .text.unlikely)
    *libbrotlidec.a:*(.text .text.unlikely)
    *libbrotlicommon.a:*(.text .text.unlikely)
    *libstdc++.a:cp-demangle.o(.text .text.unlikely)
    *libvestrik_lib.a:arrow_pictures.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:chooser_pictures.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:choosers.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:desktop_import.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:dialog_button.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:dialog_picture.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:dir_selector.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:entry_editor.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:list_widget.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:menu_edit.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:scan_dialog.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:settings_window.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:text_entry.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    *libvestrik_lib.a:text_input.cpp.o(.text .text._* .text.unlikely .text.unlikely._*)
    /* The block mapped around the first code that runs must not reach back into this section. */
    . = ALIGN(0x10000);
  }
}
INSERT BEFORE .init;

SECTIONS
{
  .rodata.cold ALIGN(CONSTANT (MAXPAGESIZE)) :
  {
    *libfreetype.a:ftbbox.o(.rodata .rodata.*)
    *libfreetype.a:ftbdf.o(.rodata .rodata.*)
    *libfreetype.a:ftcid.o(.rodata .rodata.*)
    *libfreetype.a:ftfstype.o(.rodata .rodata.*)
    *libfreetype.a:ftgasp.o(.rodata .rodata.*)
    *libfreetype.a:ftgxval.o(.rodata .rodata.*)
    *libfreetype.a:ftmm.o(.rodata .rodata.*)
    *libfreetype.a:ftotval.o(.rodata .rodata.*)
    *libfreetype.a:ftpatent.o(.rodata .rodata.*)
    *libfreetype.a:ftpfr.o(.rodata .rodata.*)
    *libfreetype.a:ftstroke.o(.rodata .rodata.*)
    *libfreetype.a:ftsynth.o(.rodata .rodata.*)
    *libfreetype.a:fttype1.o(.rodata .rodata.*)
    *libfreetype.a:ftwinfnt.o(.rodata .rodata.*)
    *libfreetype.a:type1.o(.rodata .rodata.*)
    *libfreetype.a:cff.o(.rodata .rodata.*)
    *libfreetype.a:type1cid.o(.rodata .rodata.*)
    *libfreetype.a:pfr.o(.rodata .rodata.*)
    *libfreetype.a:type42.o(.rodata .rodata.*)
    *libfreetype.a:winfnt.o(.rodata .rodata.*)
    *libfreetype.a:pcf.o(.rodata .rodata.*)
    *libfreetype.a:bdf.o(.rodata .rodata.*)
    *libfreetype.a:autofit.o(.rodata .rodata.*)
    *libfreetype.a:pshinter.o(.rodata .rodata.*)
    *libfreetype.a:raster.o(.rodata .rodata.*)
    *libfreetype.a:svg.o(.rodata .rodata.*)
    *libfreetype.a:sdf.o(.rodata .rodata.*)
    *libfreetype.a:ftcache.o(.rodata .rodata.*)
    *libfreetype.a:gxvalid.o(.rodata .rodata.*)
    *libfreetype.a:ftgzip.o(.rodata .rodata.*)
    *libfreetype.a:ftlzw.o(.rodata .rodata.*)
    *libfreetype.a:ftbzip2.o(.rodata .rodata.*)
    *libfreetype.a:otvalid.o(.rodata .rodata.*)
    *libfreetype.a:psaux.o(.rodata .rodata.*)
    *libfreetype.a:psnames.o(.rodata .rodata.*)
    *libfreetype.a:dlg.o(.rodata .rodata.*)
    *libz.a:*(.rodata .rodata.*)
    *libbrotlidec.a:*(.rodata .rodata.*)
    *libbrotlicommon.a:*(.rodata .rodata.*)
    *libvestrik_lib.a:keysym_table.cpp.o(.rodata .rodata.*)
    *libvestrik_lib.a:arrow_pictures.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:chooser_pictures.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:choosers.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:desktop_import.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:dialog_button.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:dialog_picture.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:dir_selector.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:entry_editor.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:list_widget.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:menu_edit.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:scan_dialog.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:settings_window.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:text_entry.cpp.o(.rodata .rodata._* .rodata.str*)
    *libvestrik_lib.a:text_input.cpp.o(.rodata .rodata._* .rodata.str*)
    . = ALIGN(0x10000);
  }
}
INSERT BEFORE .rodata;
