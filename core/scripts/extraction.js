// Page-side extraction: runs inside a loaded page and returns, as JSON text, the page's
// readable blocks, its tables, the text of elements that are present but hidden from the
// reader, and the page's title and address. Each reported block element is tagged with its
// identifier in data-k0 so that a citation can find it again.
//
// What it reports is bounded so that very large pages stay responsive: a cap on elements
// visited, on blocks, tables, rows and cells, and on the length of every text.
(function () {
    var MAX_ELEMENTS = 60000;
    var MAX_BLOCKS = 1500;
    var MAX_BLOCK_CHARS = 4000;
    var MAX_HIDDEN_CHARS = 20000;
    var MAX_TABLES = 40;
    var MAX_ROWS = 500;
    var MAX_CELLS = 40;
    var MAX_CELL_CHARS = 600;

    var BLOCK_TAGS = {H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1, P: 1, LI: 1, BLOCKQUOTE: 1, PRE: 1, DD: 1, DT: 1, FIGCAPTION: 1};
    // Content that is never page text.
    var SKIPPED_TAGS = {SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, HEAD: 1, SVG: 1, CANVAS: 1, IFRAME: 1, OBJECT: 1};

    function clip(text, max) {
        text = (text || '').replace(/\s+/g, ' ').trim();
        return text.length > max ? text.slice(0, max) : text;
    }

    function isHidden(el) {
        if (el.hidden) {
            return true;
        }
        var style = window.getComputedStyle(el);
        return style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse';
    }

    var blocks = [];
    var hiddenParts = [];
    var hiddenLength = 0;
    var tables = [];

    function tableOf(table, number) {
        var caption = table.caption ? clip(table.caption.innerText, MAX_CELL_CHARS) : '';
        var title = caption || clip(table.getAttribute('aria-label'), MAX_CELL_CHARS) || ('Table ' + number);
        var headers = [];
        var rows = [];
        for (var r = 0; r < table.rows.length && rows.length < MAX_ROWS; r++) {
            var row = table.rows[r];
            var cells = [];
            var allHeaders = row.cells.length > 0;
            for (var c = 0; c < row.cells.length && c < MAX_CELLS; c++) {
                var cell = row.cells[c];
                allHeaders = allHeaders && cell.tagName === 'TH';
                cells.push(clip(cell.innerText, MAX_CELL_CHARS));
            }
            if (allHeaders && headers.length === 0 && rows.length === 0) {
                headers = cells;
            } else if (cells.some(function (text) { return text.length > 0; })) {
                rows.push(cells);
            }
        }
        if (headers.length === 0 && rows.length === 0) {
            return null;
        }
        return {title: title, headers: headers, rows: rows};
    }

    // Depth-first walk with an explicit stack: each entry is an element and whether it lies
    // inside an element already reported as a block (its text is then part of that block).
    // A second run on the same page must not leave identifiers of the first behind.
    var stale = document.querySelectorAll('[data-k0]');
    for (var s = 0; s < stale.length; s++) {
        stale[s].removeAttribute('data-k0');
    }

    var visited = 0;
    var stack = document.body ? [[document.body, false]] : [];
    while (stack.length > 0 && visited < MAX_ELEMENTS) {
        var entry = stack.pop();
        var el = entry[0];
        var insideBlock = entry[1];
        visited++;
        if (SKIPPED_TAGS[el.tagName.toUpperCase()]) {
            continue;
        }
        if (isHidden(el)) {
            var hiddenText = clip(el.textContent, MAX_HIDDEN_CHARS);
            if (hiddenText && hiddenLength < MAX_HIDDEN_CHARS) {
                hiddenText = hiddenText.slice(0, MAX_HIDDEN_CHARS - hiddenLength);
                hiddenParts.push(hiddenText);
                hiddenLength += hiddenText.length + 1;
            }
            continue;
        }
        if (el.tagName === 'TABLE' && tables.length < MAX_TABLES) {
            var table = tableOf(el, tables.length + 1);
            if (table) {
                tables.push(table);
            }
        }
        var reported = false;
        if (!insideBlock && BLOCK_TAGS[el.tagName] && blocks.length < MAX_BLOCKS) {
            var text = clip(el.innerText, MAX_BLOCK_CHARS);
            if (text) {
                var blockID = 'k' + blocks.length;
                el.setAttribute('data-k0', blockID);
                blocks.push({blockID: blockID, tag: el.tagName.toLowerCase(), text: text});
                reported = true;
            }
        }
        for (var i = el.children.length - 1; i >= 0; i--) {
            stack.push([el.children[i], insideBlock || reported]);
        }
    }

    return JSON.stringify({
        title: document.title || '',
        url: String(location.href || ''),
        hiddenSuspiciousText: hiddenParts.join('\n'),
        blocks: blocks,
        tables: tables
    });
})()
