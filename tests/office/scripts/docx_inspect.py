# Prints what python-docx sees in a document: body paragraphs with their runs (text, bold,
# italic, size), paragraph styles and alignment, tables with style, cell texts and the
# formatting of each cell's first run, header and footer text. Argument: FILE.
import sys, json
from docx import Document
doc = Document(sys.argv[1])
def run_info(r):
    return {"text": r.text, "bold": bool(r.bold), "italic": bool(r.italic),
            "size": r.font.size.pt if r.font.size else None,
            "color": str(r.font.color.rgb) if r.font.color and r.font.color.type is not None else ""}
out = {
    "paragraphs": [{"text": p.text, "style": p.style.name, "align": str(p.alignment),
                    "runs": [run_info(r) for r in p.runs]} for p in doc.paragraphs],
    "tables": [{"style": t.style.name if t.style is not None else "",
                "rows": [[c.text for c in row.cells] for row in t.rows],
                "first_runs": [[run_info(c.paragraphs[0].runs[0]) if c.paragraphs and c.paragraphs[0].runs else None
                                for c in row.cells] for row in t.rows]} for t in doc.tables],
    "header": doc.sections[0].header.paragraphs[0].text,
    "footer": doc.sections[0].footer.paragraphs[0].text,
}
print(json.dumps(out, ensure_ascii=False))
