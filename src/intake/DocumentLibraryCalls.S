/*
 * The functions of the document libraries that Orvu calls, each as a stub of the same name that
 * opens its library on the first call (DocumentLibraries.cpp). A stub jumps through its record's
 * target: at first its own first-call path, which keeps every argument register aside, asks
 * orvu_document_library_bind for the function (which also sets the target) and jumps to it with
 * the registers as they were. Later calls cost one indirect jump. The stubs are hidden: nothing
 * outside the program binds to them, and the libraries bind to their own functions.
 *
 * Calling a function of these libraries that is not listed fails at link time with an undefined
 * reference: add a line for its symbol (the mangled name, as `nm -C` shows it demangled).
 */

#define POPPLER 0
#define TESSERACT 1
#define HEIF 2

    .macro lazy_call library, name
    .text
    .p2align 4
    .globl \name
    .hidden \name
    .type \name, @function
\name:
    .cfi_startproc
    jmp *.Lrecord_\name(%rip)
    .cfi_endproc
    .size \name, . - \name

    .p2align 4
    .type .Lfirst_\name, @function
.Lfirst_\name:
    .cfi_startproc
    leaq .Lrecord_\name(%rip), %r11
    jmp orvu_document_library_first_call
    .cfi_endproc

    .section .rodata.str1.1, "aMS", @progbits, 1
.Lname_\name:
    .asciz "\name"

    /* struct OrvuDocumentLibraryCall { void *target; const char *name; long library; } */
    .data
    .p2align 3
.Lrecord_\name:
    .quad .Lfirst_\name
    .quad .Lname_\name
    .quad \library
    .endm

/* The shared first-call path; %r11 holds the stub's record. On entry the stack is as the caller
 * left it plus its return address (8 mod 16); seven pushes and 128 bytes keep the call aligned. */
    .text
    .p2align 4
    .type orvu_document_library_first_call, @function
orvu_document_library_first_call:
    .cfi_startproc
    pushq %rdi
    .cfi_adjust_cfa_offset 8
    pushq %rsi
    .cfi_adjust_cfa_offset 8
    pushq %rdx
    .cfi_adjust_cfa_offset 8
    pushq %rcx
    .cfi_adjust_cfa_offset 8
    pushq %r8
    .cfi_adjust_cfa_offset 8
    pushq %r9
    .cfi_adjust_cfa_offset 8
    pushq %rax
    .cfi_adjust_cfa_offset 8
    subq $128, %rsp
    .cfi_adjust_cfa_offset 128
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    movq %r11, %rdi
    call orvu_document_library_bind
    movq %rax, %r11
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    addq $128, %rsp
    .cfi_adjust_cfa_offset -128
    popq %rax
    .cfi_adjust_cfa_offset -8
    popq %r9
    .cfi_adjust_cfa_offset -8
    popq %r8
    .cfi_adjust_cfa_offset -8
    popq %rcx
    .cfi_adjust_cfa_offset -8
    popq %rdx
    .cfi_adjust_cfa_offset -8
    popq %rsi
    .cfi_adjust_cfa_offset -8
    popq %rdi
    .cfi_adjust_cfa_offset -8
    jmp *%r11
    .cfi_endproc
    .size orvu_document_library_first_call, . - orvu_document_library_first_call

/* Poppler (Qt binding) */
    lazy_call POPPLER, _ZN7Poppler21setDebugErrorFunctionEPFvRK7QStringRK8QVariantES5_
        /* Poppler::setDebugErrorFunction(void (*)(QString const&, QVariant const&), QVariant const&) */
    lazy_call POPPLER, _ZN7Poppler4PageD1Ev
        /* Poppler::Page::~Page() */
    lazy_call POPPLER, _ZN7Poppler8Document12loadFromDataERK10QByteArrayS3_S3_
        /* Poppler::Document::loadFromData(QByteArray const&, QByteArray const&, QByteArray const&) */
    lazy_call POPPLER, _ZN7Poppler8Document13setRenderHintENS0_10RenderHintEb
        /* Poppler::Document::setRenderHint(Poppler::Document::RenderHint, bool) */
    lazy_call POPPLER, _ZN7Poppler8DocumentD1Ev
        /* Poppler::Document::~Document() */
    lazy_call POPPLER, _ZNK7Poppler4Page13renderToImageEddiiiiNS0_8RotationE
        /* Poppler::Page::renderToImage(double, double, int, int, int, int, Poppler::Page::Rotation) const */
    lazy_call POPPLER, _ZNK7Poppler4Page4textERK6QRectF
        /* Poppler::Page::text(QRectF const&) const */
    lazy_call POPPLER, _ZNK7Poppler4Page9pageSizeFEv
        /* Poppler::Page::pageSizeF() const */
    lazy_call POPPLER, _ZNK7Poppler8Document4pageEi
        /* Poppler::Document::page(int) const */
    lazy_call POPPLER, _ZNK7Poppler8Document8isLockedEv
        /* Poppler::Document::isLocked() const */
    lazy_call POPPLER, _ZNK7Poppler8Document8numPagesEv
        /* Poppler::Document::numPages() const */

/* Tesseract */
    lazy_call TESSERACT, TessResultIteratorCopy
    lazy_call TESSERACT, TessResultIteratorDelete
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPI11GetIteratorEv
        /* tesseract::TessBaseAPI::GetIterator() */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPI11SetVariableEPKcS2_
        /* tesseract::TessBaseAPI::SetVariable(char const*, char const*) */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPI14SetPageSegModeENS_11PageSegModeE
        /* tesseract::TessBaseAPI::SetPageSegMode(tesseract::PageSegMode) */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPI19SetSourceResolutionEi
        /* tesseract::TessBaseAPI::SetSourceResolution(int) */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPI3EndEv
        /* tesseract::TessBaseAPI::End() */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPI4InitEPKcS2_NS_13OcrEngineModeEPPciPKSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaISC_EESG_b
        /* tesseract::TessBaseAPI::Init(char const*, char const*, tesseract::OcrEngineMode, char**, int, std::v */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPI8SetImageEPKhiiii
        /* tesseract::TessBaseAPI::SetImage(unsigned char const*, int, int, int, int) */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPI9RecognizeEPNS_10ETEXT_DESCE
        /* tesseract::TessBaseAPI::Recognize(tesseract::ETEXT_DESC*) */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPIC1Ev
        /* tesseract::TessBaseAPI::TessBaseAPI() */
    lazy_call TESSERACT, _ZN9tesseract11TessBaseAPID1Ev
        /* tesseract::TessBaseAPI::~TessBaseAPI() */
    lazy_call TESSERACT, _ZN9tesseract14ResultIterator4NextENS_17PageIteratorLevelE
        /* tesseract::ResultIterator::Next(tesseract::PageIteratorLevel) */
    lazy_call TESSERACT, _ZNK9tesseract12PageIterator11BoundingBoxENS_17PageIteratorLevelEPiS2_S2_S2_
        /* tesseract::PageIterator::BoundingBox(tesseract::PageIteratorLevel, int*, int*, int*, int*) const */
    lazy_call TESSERACT, _ZNK9tesseract12PageIterator5EmptyENS_17PageIteratorLevelE
        /* tesseract::PageIterator::Empty(tesseract::PageIteratorLevel) const */
    lazy_call TESSERACT, _ZNK9tesseract14ResultIterator11GetUTF8TextENS_17PageIteratorLevelE
        /* tesseract::ResultIterator::GetUTF8Text(tesseract::PageIteratorLevel) const */
    lazy_call TESSERACT, _ZNK9tesseract14ResultIterator16IsAtFinalElementENS_17PageIteratorLevelES1_
        /* tesseract::ResultIterator::IsAtFinalElement(tesseract::PageIteratorLevel, tesseract::PageIteratorLev */
    lazy_call TESSERACT, _ZNK9tesseract17LTRResultIterator10ConfidenceENS_17PageIteratorLevelE
        /* tesseract::LTRResultIterator::Confidence(tesseract::PageIteratorLevel) const */

/* libheif */
    lazy_call HEIF, heif_check_filetype
    lazy_call HEIF, heif_context_alloc
    lazy_call HEIF, heif_context_free
    lazy_call HEIF, heif_context_get_number_of_top_level_images
    lazy_call HEIF, heif_context_get_primary_image_handle
    lazy_call HEIF, heif_context_read_from_memory_without_copy
    lazy_call HEIF, heif_decode_image
    lazy_call HEIF, heif_image_get_height
    lazy_call HEIF, heif_image_get_plane_readonly
    lazy_call HEIF, heif_image_get_width
    lazy_call HEIF, heif_image_handle_get_height
    lazy_call HEIF, heif_image_handle_get_width
    lazy_call HEIF, heif_image_handle_release
    lazy_call HEIF, heif_image_release

    .section .note.GNU-stack, "", @progbits
